// The partition-table reader on what the real parted prints for disk images in the sandbox:
// a GPT disk named like an NVMe drive, an msdos disk, and a file system on a whole disk.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/json/json.h"
#include "service/storage/parted_info.h"
#include "service/storage/recorded_machine.h"
#include "support/sandbox.h"

namespace {

using testsupport::Sandbox;

// The outputs of `parted -s -m /dev/NAME unit s print free`, by name.
std::map<std::string, std::string> partedOutputs(const Sandbox& sb, const std::string& prepare,
                                                 const std::vector<std::string>& names) {
    // With set -e the first failing command ends the script, so its status reaches the check
    // below. The preparation text must end in a newline, because the next command is appended
    // right after it.
    std::string script = "set -e\n" + prepare;
    // One shell run prints all the tables, and the marker line before each one tells them apart
    // afterwards.
    for (const auto& n : names) script += "echo '== " + n + "'\nparted -s -m /dev/" + n + " unit s print free\n";
    auto r = sb.shell(script);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::map<std::string, std::string> out;
    std::istringstream in(r.out);
    std::string name;
    // Anything printed before the first marker, such as output of the preparation, is collected
    // under the empty name and so stays out of the tables. getline strips the newline, which is
    // put back because the reader expects parted's text as printed.
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("== "))
            name = line.substr(3);
        else
            out[name] += line + "\n";
    }
    return out;
}

TEST(PartedSandbox, RealTables) {
    REQUIRE_SANDBOX();
    Sandbox sb;
    sb.addDisk("nvme0n1", "64M");
    sb.addDisk("sdx", "64M");
    sb.addDisk("sdy", "32M");
    // The ext4 given to mkpart only sets the partition type and writes no file system, so these
    // partitions are expected as "No FileSystem". Only sdy is really formatted, on the whole disk
    // without a table. An end given in MiB stops one sector short: 17MiB is sector 34816, so the
    // first partition ends at 34815 and the second can start at 34816.
    auto outputs = partedOutputs(sb,
                                 "parted -s /dev/nvme0n1 mklabel gpt mkpart primary ext4 1MiB 17MiB "
                                 "mkpart primary 17MiB 49MiB set 2 raid on\n"
                                 "parted -s /dev/sdx mklabel msdos mkpart primary ext4 2048s 40959s\n"
                                 "mkfs.ext4 -q -F /dev/sdy\n",
                                 {"nvme0n1", "sdx", "sdy"});
    struct Case {
        std::string name;
        bool withFree;
        std::string want;
    };
    // The 64 MiB images have 131072 sectors, so the last free area of sdx runs from 40960 to
    // 131071: 90112 sectors, or 44.0 MiB. Image files have the transport "file" and no model, so
    // venderModel is absent. The table of sdy reads as LOOP, and its one entry carries the name of
    // the disk.
    const Case cases[] = {
        {"nvme0n1", false,
         R"({"childrens":[{"filesystem":"No FileSystem","name":"nvme0n1p1","number":1,"path":"/dev/nvme0n1p1",)"
         R"("secEnd":34815,"secStart":2048,"sizeInt":"16777216","total":"16.0 MiB"},)"
         R"({"filesystem":"No FileSystem","isRaidOn":true,"name":"nvme0n1p2","number":2,"path":"/dev/nvme0n1p2",)"
         R"("secEnd":100351,"secStart":34816,"sizeInt":"33554432","total":"32.0 MiB"}],"members":null,)"
         R"("name":"nvme0n1","partLabelType":"GPT","path":"/dev/nvme0n1","size":"64.0 MiB","sizeInt":"67108864",)"
         R"("tranName":"file"})"},
        {"sdx", true,
         R"({"childrens":[{"filesystem":"Free Space","secEnd":2047,"secStart":32,"sizeInt":"1032192",)"
         R"("total":"1008.0 KiB"},{"filesystem":"No FileSystem","name":"sdx1","number":1,"path":"/dev/sdx1",)"
         R"("secEnd":40959,"secStart":2048,"sizeInt":"19922944","total":"19.0 MiB"},{"filesystem":"Free Space",)"
         R"("secEnd":131071,"secStart":40960,"sizeInt":"46137344","total":"44.0 MiB"}],"members":null,"name":"sdx",)"
         R"("partLabelType":"MBR","path":"/dev/sdx","size":"64.0 MiB","sizeInt":"67108864","tranName":"file"})"},
        {"sdy", false,
         R"({"childrens":[{"filesystem":"ext4","name":"sdy","path":"/dev/sdy","secEnd":65535,)"
         R"("sizeInt":"33554432","total":"32.0 MiB"}],"members":null,"name":"sdy","partLabelType":"LOOP",)"
         R"("path":"/dev/sdy","size":"32.0 MiB","sizeInt":"33554432","tranName":"file"})"},
    };
    for (const auto& c : cases) {
        // Puts the raw parted text into the failure message, since it comes from the installed
        // parted and is not recorded here. A name without output yields an empty string.
        SCOPED_TRACE(c.name + ":\n" + outputs[c.name]);
        // An empty probe and empty sources keep mount, usage and system disk fields out of the
        // result, leaving just what parted reported.
        storagetest::TableProbe probe;
        auto info = service::buildPartedInfo(c.name, c.withFree, outputs[c.name], {}, probe);
        EXPECT_EQ(platform::json::marshal(info).value(), c.want);
    }
}

}  // namespace
