#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "version") == 0) {
        std::puts("0.11.13");
        return 0;
    }
    std::puts("usage: tarnvale version");
    return 0;
}
