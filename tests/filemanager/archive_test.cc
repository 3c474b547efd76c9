/*
 * Tests the archive handlers by calling them with JSON bodies and comparing the status, the reply
 * text and the files left on disk. Archives they pack are read back by Python, unzip, tar, gzip or
 * xz, and awkward or damaged archives are built by Python programs embedded as strings, so packing
 * and unpacking are not checked only against each other. Most tests share a fixture that lays out
 * a small tree of files, folders, a link and a FIFO. The later ones deal with failure: damaged
 * streams, a full disk and special files. There the checks are that the reply names the error and
 * that a file due to be replaced keeps its old content.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "filemanager/archive_routes.h"
#include "filemanager/request_path.h"
#include "platform/exec/exec.h"
#include "sandboxed.h"
#include "support/disk_contents.h"
#include "workspace.h"

namespace filemanager {
namespace {

using testing::expectReply;
using testsupport::fileBytes;
using testsupport::folderNames;
using testing::Workspace;

// The whole success body with its line feed, since replies are compared byte for byte.
const char* const kOk = "{\"success\":true}\n";

// Python's zipfile and tarfile, readers written apart from ours: one line per
// entry in archive order.
const char* const kList = R"(
import sys, tarfile, zipfile
path = sys.argv[1]
if path.endswith('.zip'):
    with zipfile.ZipFile(path) as z:
        assert z.testzip() is None
        for i in z.infolist():
            print(i.filename, i.compress_type, i.date_time, i.external_attr, i.flag_bits & 0x800,
                  repr(z.read(i)))
else:
    with tarfile.open(path) as t:
        for m in t.getmembers():
            kind = {tarfile.REGTYPE: 'file', tarfile.DIRTYPE: 'dir', tarfile.SYMTYPE: 'link',
                    tarfile.FIFOTYPE: 'fifo'}.get(m.type, repr(m.type))
            data = repr(t.extractfile(m).read()) if m.isreg() else m.linkname
            print(m.name, kind, oct(m.mode), m.uname or '-', data)
)";

// Hostile archives: names that climb out, absolute names, links that point out.
const char* const kHostile = R"(
import io, sys, tarfile, zipfile
path = sys.argv[1]
if path.endswith('.zip'):
    with zipfile.ZipFile(path, 'w') as z:
        z.writestr('../../zip-climb.txt', 'c')
        z.writestr('/zip-abs.txt', 'a')
        link = zipfile.ZipInfo('zlink')
        link.external_attr = 0o120777 << 16
        z.writestr(link, '/')
else:
    with tarfile.open(path, 'w:gz') as t:
        def add(name, kind=tarfile.REGTYPE, data=b'', link=''):
            m = tarfile.TarInfo(name)
            m.type, m.linkname, m.size, m.mode = kind, link, len(data), 0o640
            t.addfile(m, io.BytesIO(data) if data else None)
        add('../../climb.txt', data=b'c')
        add('/abs/abs.txt', data=b'a')
        add('out', tarfile.SYMTYPE, link='../../..')
        add('out/through.txt', data=b't')
        add('hard', tarfile.LNKTYPE, link='/etc/passwd')
        add('dev', tarfile.CHRTYPE)
        add('old/', tarfile.AREGTYPE)
)";

// The first argument is the program text and the rest become sys.argv[1] onwards. Returns what the
// program printed; a failing program fails the test and shows its error output.
std::string python(const std::vector<std::string>& args) {
    // The system's own Python, as scripts/setup.sh installs it, not whatever shim comes first on PATH.
    std::vector<std::string> argv{"/usr/bin/python3", "-c"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto [ctx, cancel] = platform::withTimeout(platform::Context::background(), std::chrono::seconds(60));
    auto out = platform::exec::run(ctx, platform::exec::Command::args(argv));
    cancel();
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_FALSE(out.error) << out.error.message() << "\n" << out.err;
    return out.out;
}

// Reports only whether the command ran without an error; its output is dropped.
bool toolSays(const std::vector<std::string>& argv) {
    auto out = platform::exec::run(platform::Context::background(), platform::exec::Command::args(argv));
    return !out.error;
}

// Calls the handler in process with the JSON as its request body, so no server is involved.
Reply compress(const Options& opts, const std::string& json) {
    platform::io::StringReader body(json);
    return handleCompress(opts, body);
}

Reply decompress(const Options& opts, const std::string& json) {
    platform::io::StringReader body(json);
    return handleDecompress(opts, body);
}

// Each test gets a new fixture object, and with it a new workspace filled by SetUp(). The listings
// in the tests below spell out this tree, so a change here has to be carried into them.
class Archives : public ::testing::Test {
protected:
    // The umask is fixed first because the expected listings contain modes, such as 0o755 for
    // folders, that would otherwise depend on the environment.
    void SetUp() override {
        ::umask(022);
        ws.write("x.log", "log\n");
        ws.write("docs/a.txt", "alpha");
        // The one file with a mode of its own, which shows whether an archive format carries
        // modes.
        ws.write("docs/sub/b.txt", "beta", 0640);
        // The bytes are UTF-8 for "ünï.txt", a name that needs special marking in both zip and
        // tar.
        ws.write("docs/\xc3\xbcn\xc3\xaf.txt", "utf");
        ws.mkdir("docs/empty");
        ASSERT_EQ(::symlink("a.txt", ws.path("docs/link").c_str()), 0);
        ASSERT_EQ(::mkfifo(ws.path("docs/fifo").c_str(), 0644), 0);
    }
    // Packs x.log and then docs, in that order, which is the order the listings expect. `target`
    // is relative to the workspace and its parent folder is made first; the returned path is
    // absolute, ready for outside tools.
    std::string pack(const std::string& format, const std::string& target) {
        ws.mkdir(parentDir("/" + target).substr(1));
        Reply r = compress(ws.opts,
                           fmt::format(R"({{"paths":["x.log","docs"],"target":"{}","format":"{}"}})", target, format));
        EXPECT_EQ(r.body, kOk);
        return ws.path(target);
    }
    Workspace ws;
};

TEST_F(Archives, ZipReadByIndependentReaders) {
    // The fixture's empty folder and FIFO must be missing from the listing below. Its columns are
    // name, method (8 is Deflate), date, external attributes, the UTF-8 name flag (0x800, printed
    // as 2048) and content.
    std::string zip = pack("zip", "out/all.zip");
    // No directories, the link's target content, the FIFO passed over, no time or mode, UTF-8 flagged.
    EXPECT_EQ(python({kList, zip}),
              "x.log 8 (1980, 0, 0, 0, 0, 0) 0 0 b'log\\n'\n"
              "docs/a.txt 8 (1980, 0, 0, 0, 0, 0) 0 0 b'alpha'\n"
              "docs/link 8 (1980, 0, 0, 0, 0, 0) 0 0 b'alpha'\n"
              "docs/sub/b.txt 8 (1980, 0, 0, 0, 0, 0) 0 0 b'beta'\n"
              "docs/\xc3\xbcn\xc3\xaf.txt 8 (1980, 0, 0, 0, 0, 0) 0 2048 b'utf'\n");
    // A second reader, which also tests the checksums.
    EXPECT_TRUE(toolSays({"unzip", "-tq", zip}));
}

TEST_F(Archives, TarReadByIndependentReaders) {
    // One listing serves both formats, since only the compression around the tar differs. Folders
    // and the FIFO have an empty link name as their last column, hence the space at the end of
    // their lines.
    const std::string listing =
        "x.log file 0o644 root b'log\\n'\n"
        "docs dir 0o755 root \n"
        "docs/a.txt file 0o644 root b'alpha'\n"
        "docs/empty dir 0o755 root \n"
        "docs/fifo fifo 0o644 root \n"
        "docs/link link 0o777 root a.txt\n"
        "docs/sub dir 0o755 root \n"
        "docs/sub/b.txt file 0o640 root b'beta'\n"
        "docs/\xc3\xbcn\xc3\xaf.txt file 0o644 root b'utf'\n";
    for (const char* format : {"tar.gz", "tar.xz"}) {
        SCOPED_TRACE(format);
        std::string tar = pack(format, std::string("all.") + format);
        EXPECT_EQ(python({kList, tar}), listing);
        // Has the format's own tool test the compressed stream, apart from the tar inside it.
        EXPECT_TRUE(toolSays({std::string(format) == "tar.gz" ? "gzip" : "xz", "-t", tar}));
    }
}

// The tar headers as they are in the stream, so nothing a reader tidies
// (a trailing slash on a folder's name) is hidden: name, type and size of
// each, and the records of an extended header.
const char* const kRawTar = R"(
import gzip, lzma, sys
path = sys.argv[1]
data = (gzip.open if path.endswith('.gz') else lzma.open)(path).read()
off = 0
while data[off:off + 512] != bytes(512):
    h = data[off:off + 512]
    size = int(h[124:136].rstrip(b'\0 ') or b'0', 8)
    name, prefix, kind = h[:100].rstrip(b'\0'), h[345:500].rstrip(b'\0'), chr(h[156])
    body = data[off + 512:off + 512 + size]
    if kind == 'x':
        print(kind, body)
    else:
        print(kind, size, (prefix + b'/' if prefix else b'') + name)
    off += 512 + (size + 511) // 512 * 512
assert data[off:] == bytes(1024), len(data) - off
)";

TEST_F(Archives, TarHeadersAsWritten) {
    // With "docs/" this path is 5 + 60 + 1 + 60 = 126 bytes, more than the 100 of the header's
    // name field. It has slashes to split at, so it fits in the prefix and name fields and needs
    // no extended header.
    const std::string deep = "docs/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    // A single part of 110 bytes cannot be split at a slash, so this name does need an extended
    // header.
    const std::string longName = std::string(110, 'n');
    ws.write(deep + "/f.txt", "deep");
    ws.write("docs/" + longName, "long");
    // Each line is type, size and name: 0 is a file, 5 a folder, 6 a FIFO, 2 a link, x an extended
    // header. An extended record starts with its own length, digits included: for the long name 3
    // digits, a space, "path=", "docs/", 110 bytes and a line feed make 125, which is 110 + 15.
    // The plain header after it holds a fallback name, cut to 100 bytes ("docs/" and 95 letters)
    // or stripped of its non-ASCII characters ("docs/n.txt").
    const std::string raw =
        "0 4 b'x.log'\n"
        "5 0 b'docs'\n"
        "0 5 b'docs/a.txt'\n"
        "5 0 b'docs/" + std::string(60, 'd') + "'\n"
        "5 0 b'" + deep + "'\n"
        "0 4 b'" + deep + "/f.txt'\n"
        "5 0 b'docs/empty'\n"
        "6 0 b'docs/fifo'\n"
        "2 0 b'docs/link'\n"
        "x b'" + std::to_string(longName.size() + 15) + " path=docs/" + longName + "\\n'\n"
        "0 4 b'docs/" + longName.substr(0, 95) + "'\n"
        "5 0 b'docs/sub'\n"
        "0 4 b'docs/sub/b.txt'\n"
        "x b'23 path=docs/\\xc3\\xbcn\\xc3\\xaf.txt\\n'\n"
        "0 3 b'docs/n.txt'\n";
    for (const char* format : {"tar.gz", "tar.xz"}) {
        SCOPED_TRACE(format);
        std::string tar = pack(format, std::string("h.") + format);
        EXPECT_EQ(python({kRawTar, tar}), raw);
        EXPECT_TRUE(toolSays({"tar", "-tf", tar}));
        // Reads the same archive through tarfile as well, to see that the split and the extended
        // names come back whole.
        const std::string listed = python({kList, tar});
        EXPECT_NE(listed.find("docs/" + longName + " file 0o644 root b'long'"), std::string::npos) << listed;
        EXPECT_NE(listed.find(deep + "/f.txt file 0o644 root b'deep'"), std::string::npos) << listed;
    }
}

// Entries of many buffers' worth, packed and read back by Python against
// the files themselves: what the compressor was fed across its chunks.
TEST_F(Archives, LargeEntriesComeBackWhole) {
    std::string noise;
    // A generator with a fixed seed, so each run gets the same bytes. The arithmetic wraps at 32
    // bits, and the top byte is taken because the low bits of such a generator repeat quickly. The
    // result hardly compresses, unlike the text file below.
    for (unsigned i = 0, x = 3; i < 300000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    ws.write("big/noise.bin", noise);
    std::string text;
    while (text.size() < (1u << 20)) text += fmt::format("line {} of a long text\n", text.size());
    ws.write("big/text.txt", text);
    // Compares inside Python and prints only True or False per entry, which keeps megabytes of
    // content out of the test output.
    const char* const compare = R"(
import os, sys, tarfile, zipfile
path, root = sys.argv[1], sys.argv[2]
if path.endswith('.zip'):
    with zipfile.ZipFile(path) as z:
        for n in z.namelist():
            print(n, z.read(n) == open(os.path.join(root, n), 'rb').read())
else:
    with tarfile.open(path) as t:
        for m in t.getmembers():
            if m.isreg():
                print(m.name, t.extractfile(m).read() == open(os.path.join(root, m.name), 'rb').read())
)";
    for (const char* format : {"zip", "tar.gz", "tar.xz"}) {
        SCOPED_TRACE(format);
        const std::string target = std::string("big.") + format;
        expectReply(compress(ws.opts, fmt::format(R"({{"paths":["big"],"target":"{}","format":"{}"}})", target, format)),
                    200, kOk);
        EXPECT_EQ(python({compare, ws.path(target), ws.opts.dir}), "big/noise.bin True\nbig/text.txt True\n");
    }
    EXPECT_TRUE(toolSays({"unzip", "-tq", ws.path("big.zip")}));
}

// Zip entries as they are stored: a backslash is part of a name, an entry
// marked as a link is a file holding the link's text, and only Store and
// Deflate are read.
TEST_F(Archives, ZipNamesLinksAndMethods) {
    ws.mkdir("z");
    python({"import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
            "    z.writestr('unix\\\\slash.txt', 'bs')\n"
            "    z.writestr('..\\\\..\\\\up.txt', 'up')\n"
            "    link = zipfile.ZipInfo('zlink')\n"
            "    link.external_attr = 0o120777 << 16\n"
            "    z.writestr(link, 'target/path')\n",
            ws.path("z/names.zip")});
    // The archive name is looked up in the target folder, which is why names.zip was written into
    // z.
    expectReply(decompress(ws.opts, R"({"archive":"names.zip","target":"z"})"), 200, kOk);
    // The name with dots and backslashes must turn up as one file name in z, not as a path that
    // leads upwards.
    EXPECT_EQ(folderNames(ws.path("z")),
              (std::set<std::string>{"names.zip", "unix\\slash.txt", "..\\..\\up.txt", "zlink"}));
    EXPECT_EQ(ws.read("z/unix\\slash.txt"), "bs");
    EXPECT_EQ(ws.read("z/..\\..\\up.txt"), "up");
    struct stat st;
    // lstat does not follow links, so a symbolic link made from the entry would show here.
    ASSERT_EQ(::lstat(ws.path("z/zlink").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The entry carries mode 0777 in its attributes; the file must get the ordinary 0644 all the
    // same.
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ws.read("z/zlink"), "target/path");

    for (const char* method : {"ZIP_BZIP2", "ZIP_LZMA"}) {
        SCOPED_TRACE(method);
        const std::string dir = std::string("m-") + method;
        ws.mkdir(dir);
        // The unsupported entry stands between two readable ones, which shows where unpacking
        // stops.
        python({fmt::format("import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                            "    z.writestr('before.txt', 'b')\n"
                            "    z.writestr(zipfile.ZipInfo('packed.txt'), 'p' * 100, zipfile.{})\n"
                            "    z.writestr('after.txt', 'a')\n",
                            method),
                ws.path(dir + "/m.zip")});
        expectReply(decompress(ws.opts, fmt::format(R"({{"archive":"m.zip","target":"{}"}})", dir)), 500,
                    "{\"error\":\"zip: unsupported compression algorithm\",\"success\":false}\n");
        // The entry before the failure stays, the unsupported one leaves no partial file, and the
        // one after it is not reached.
        EXPECT_EQ(folderNames(ws.path(dir)), (std::set<std::string>{"m.zip", "before.txt"}));
    }
}

// A tar entry cut short: a new file keeps exactly the bytes that came, a file
// it would have replaced keeps its old content.
TEST_F(Archives, ATarEntryCutShort) {
    std::string content;
    for (unsigned i = 0, x = 7; i < 100000; ++i) content += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    ws.write("cut/big.bin", content);
    // Cuts the tar a given number of bytes into the file's content and then compresses it, so the
    // gzip stream is whole and only the tar inside is short.
    const char* const cutTar = R"(
import gzip, io, sys, tarfile
buf = io.BytesIO()
with tarfile.open(fileobj=buf, mode='w') as t:
    t.add(sys.argv[1], arcname='big.bin')
data = buf.getvalue()
with tarfile.open(fileobj=io.BytesIO(data)) as t:
    start = t.getmember('big.bin').offset_data
open(sys.argv[2], 'wb').write(gzip.compress(data[:start + int(sys.argv[3])]))
)";
    for (size_t cut : {30000u, 70000u}) {
        // Each cut is tried with and without a file of that name in place, because the two must
        // end differently.
        for (bool existing : {false, true}) {
            const std::string dir = fmt::format("un-{}-{}", cut, existing);
            SCOPED_TRACE(dir);
            ws.mkdir(dir);
            if (existing) ws.write(dir + "/big.bin", "old");
            python({cutTar, ws.path("cut/big.bin"), ws.path(dir + "/c.tar.gz"), std::to_string(cut)});
            Reply r = decompress(ws.opts, fmt::format(R"({{"archive":"c.tar.gz","target":"{}"}})", dir));
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, "{\"error\":\"Truncated tar archive\",\"success\":false}\n");
            const std::string kept = fileBytes(ws.path(dir + "/big.bin"));
            // Either the three bytes of "old" or exactly as many bytes as the shortened entry
            // still had.
            EXPECT_EQ(kept.size(), existing ? 3u : cut);
            EXPECT_TRUE(kept == (existing ? "old" : content.substr(0, cut)));
            // Also shows that no temporary file stays behind.
            EXPECT_EQ(folderNames(ws.path(dir)), (std::set<std::string>{"big.bin", "c.tar.gz"}));
        }
    }
}

TEST_F(Archives, RoundTripKeepsContentAndGivesTheModesItShould) {
    struct Case {
        const char* archive;
        // Zip entries are packed without a mode, so the file comes back with 0644; tar restores
        // 0640.
        unsigned bMode;  // docs/sub/b.txt, packed with 0640
    };
    for (const Case& c : {Case{"r.zip", 0644}, Case{"r.tar.gz", 0640}, Case{"r.tgz", 0640}, Case{"r.tar.xz", 0640}}) {
        SCOPED_TRACE(c.archive);
        std::string name = c.archive;
        // The request names a format, not a suffix: .tgz is packed as tar.gz, and unpacking then
        // has to recognise the suffix by itself.
        std::string format = name.ends_with(".zip") ? "zip" : name.ends_with(".xz") ? "tar.xz" : "tar.gz";
        pack(format, "rt/" + name);
        expectReply(decompress(ws.opts, fmt::format(R"({{"archive":"{}","target":"rt"}})", name)), 200, kOk);
        EXPECT_EQ(ws.read("rt/x.log"), "log\n");
        EXPECT_EQ(ws.read("rt/docs/sub/b.txt"), "beta");
        EXPECT_EQ(ws.read("rt/docs/\xc3\xbcn\xc3\xaf.txt"), "utf");
        EXPECT_EQ(ws.mode("rt/docs/sub/b.txt"), c.bMode);
        // Links and FIFOs are not made; the zip has the link's content as a file.
        struct stat st;
        // For the tar formats lstat must fail, since the link is left out. `st` is filled only for
        // zip, so the next check looks at it only then.
        ASSERT_EQ(::lstat(ws.path("rt/docs/link").c_str(), &st), format == "zip" ? 0 : -1);
        EXPECT_TRUE(format != "zip" || S_ISREG(st.st_mode));
        EXPECT_FALSE(ws.exists("rt/docs/fifo"));
        // Zip archives get no folder entries, so an empty folder is lost there.
        EXPECT_EQ(ws.exists("rt/docs/empty"), format != "zip");
        // Clears the folder for the next archive; files left from this round would satisfy its
        // checks.
        std::filesystem::remove_all(ws.path("rt"));
    }
}

TEST_F(Archives, HostileEntriesLandInsideTheDestination) {
    // Two levels deep, so that a name starting with ../../ would land at the top of the workspace,
    // where its absence can be checked.
    ws.mkdir("in/deep");
    for (const char* archive : {"in/deep/h.tar.gz", "in/deep/h.zip"}) {
        SCOPED_TRACE(archive);
        python({kHostile, ws.path(archive)});
        expectReply(decompress(ws.opts, fmt::format(R"({{"archive":"{}","target":"in/deep"}})", baseName(archive))),
                    200, kOk);
    }
    // Leading ".." parts and slashes are dropped and the rest of the name is kept below the target
    // folder.
    EXPECT_EQ(ws.read("in/deep/climb.txt"), "c");
    EXPECT_EQ(ws.read("in/deep/abs/abs.txt"), "a");
    EXPECT_EQ(ws.read("in/deep/out/through.txt"), "t");  // "out" became a directory, never a link
    EXPECT_EQ(ws.read("in/deep/zip-climb.txt"), "c");
    EXPECT_EQ(ws.read("in/deep/zip-abs.txt"), "a");
    EXPECT_EQ(ws.read("in/deep/zlink"), "/");  // a file holding the link's text, never a link
    EXPECT_TRUE(ws.exists("in/deep/old"));
    // The hard link and the device must not be made at all. The other names are where the climbing
    // entries would land if ".." were followed.
    for (const char* never : {"in/deep/hard", "in/deep/dev", "in/climb.txt", "climb.txt", "through.txt"})
        EXPECT_FALSE(ws.exists(never)) << never;
    // From in/deep the link target ../../.. is the folder above the workspace, so a file written
    // through that link would appear there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(ws.opts.dir).parent_path() / "through.txt"));
}

TEST_F(Archives, RefusalsAndFailures) {
    ws.write("plain.tgz", "");
    // Overwrites the file with an uncompressed tar, so its suffix promises gzip and its content is
    // none.
    ASSERT_TRUE(toolSays({"tar", "-cf", ws.path("plain.tgz"), "-C", ws.opts.dir, "x.log"}));
    ws.write("junk.zip", "not a zip at all");
    ws.write("backup.TGZ", "x");
    struct Case {
        const char* what;
        bool pack;
        std::string body;
        int status;
        // Only the start is compared, so a case can leave the rest of its message open, as "not a
        // zip" does.
        std::string reply;  // a prefix of the reply body
    };
    // Requests that cannot be understood get 400 with a plain text line; failures while working on
    // files get 500 with a JSON error.
    const Case cases[] = {
        {"format in capitals", true, R"({"paths":["x.log"],"target":"c.zip","format":"ZIP"})", 400,
         "unsupported format\n"},
        {"not JSON", true, "paths", 400, "invalid json\n"},
        {"wrong type", true, R"({"paths":"x.log","format":"zip"})", 400, "invalid json\n"},
        {"missing source", true, R"({"paths":["nope"],"target":"m.zip","format":"zip"})", 500,
         R"({"error":"lstat )" + ws.path("nope") + R"(: no such file or directory","success":false})"},
        {"suffix in capitals", false, R"({"archive":"backup.TGZ"})", 400, "unsupported format\n"},
        {"unknown suffix", false, R"({"archive":"x.log"})", 400, "unsupported format\n"},
        {"plain tar named .tgz", false, R"({"archive":"plain.tgz"})", 500,
         R"({"error":"gzip: invalid header","success":false})"},
        {"not a zip", false, R"({"archive":"junk.zip"})", 500, R"({"error":")"},
        {"missing archive", false, R"({"archive":"none.tar.xz"})", 500,
         R"({"error":"open )" + ws.path("none.tar.xz") + R"(: no such file or directory","success":false})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = c.pack ? compress(ws.opts, c.body) : decompress(ws.opts, c.body);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.body.substr(0, c.reply.size()), c.reply);
    }
    // A refused format must not leave a target file behind.
    EXPECT_FALSE(ws.exists("c.zip"));
    EXPECT_FALSE(ws.exists("x.log.d"));
}

TEST_F(Archives, EmptySourceListsMakeValidEmptyArchives) {
    // An empty list is a valid request. The listing is then empty, and unpacking such an archive
    // succeeds without a target in the request.
    for (const char* format : {"zip", "tar.gz", "tar.xz"}) {
        SCOPED_TRACE(format);
        std::string target = std::string("empty.") + format;
        expectReply(compress(ws.opts, fmt::format(R"({{"paths":[],"target":"{}","format":"{}"}})", target, format)),
                    200, kOk);
        EXPECT_EQ(python({kList, ws.path(target)}), "");
        expectReply(decompress(ws.opts, fmt::format(R"({{"archive":"{}"}})", target)), 200, kOk);
    }
}

TEST_F(Archives, ATargetThatIsOrLiesInASourceIsRefusedUntouched) {
    ASSERT_EQ(::symlink("docs", ws.path("to-docs").c_str()), 0);
    ws.write("old.zip", "old archive");
    // The link is resolved from docs, so ../old.zip is the file at the top of the workspace.
    ASSERT_EQ(::symlink("../old.zip", ws.path("docs/to-old").c_str()), 0);
    // Also serves as a marker: the loop below compares `why` with it to choose between "is" and
    // "lies" in the expected message.
    const std::string one = "one of the sources";
    struct Case {
        const char* what;
        std::string paths;  // JSON list
        std::string target;
        std::string why;
    };
    // The target is reached directly, through a link to the file or through a linked folder, and
    // must be recognised each time. The expected message names it as the request did, not as the
    // link resolves. The source "/" stands for the work directory.
    const Case cases[] = {
        {"a file packed into itself", R"(["x.log"])", "x.log", one},
        {"the same file by a link", R"(["docs/a.txt"])", "docs/link", one},
        {"a link in the sources to it", R"(["docs/to-old"])", "old.zip", one},
        {"a file inside a source", R"(["docs"])", "docs/a.txt", "inside the source " + ws.path("docs")},
        {"a new file inside a source", R"(["x.log","docs"])", "docs/sub/self.zip",
         "inside the source " + ws.path("docs")},
        {"inside by a linked folder", R"(["docs"])", "to-docs/sub/via.zip", "inside the source " + ws.path("docs")},
        {"inside the work directory as a source", R"(["/"])", "all.zip", "inside the source " + ws.opts.dir},
    };
    // All the cases run against the same tree without a reset, which works only because each
    // refusal leaves it as it was. The checks after the loop confirm that.
    for (const char* format : {"zip", "tar.gz", "tar.xz"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.what);
            Reply r = compress(ws.opts, fmt::format(R"({{"paths":{},"target":"{}","format":"{}"}})", c.paths,
                                                    c.target, format));
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, R"({"error":"archive )" + ws.path(c.target) + " " +
                                  (c.why == one ? "is " : "lies ") + c.why + R"(","success":false})" + "\n");
        }
    }
    EXPECT_EQ(ws.read("x.log"), "log\n");
    EXPECT_EQ(ws.read("docs/a.txt"), "alpha");
    EXPECT_EQ(ws.read("old.zip"), "old archive");
    for (const char* never : {"docs/sub/self.zip", "docs/sub/via.zip", "all.zip"}) EXPECT_FALSE(ws.exists(never));
    // Nothing half-written stays in the source folder either.
    EXPECT_EQ(folderNames(ws.path("docs/sub")), (std::set<std::string>{"b.txt"}));
}

TEST_F(Archives, SocketsEndTarPackingAndAreSkippedByZip) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = ws.path("docs/sock");
    // The address field has a fixed size and the copy below needs room for the closing null, so
    // the path must be strictly shorter.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, path.c_str());
    // Binding creates the socket file in docs; nothing has to listen on it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    expectReply(compress(ws.opts, R"({"paths":["docs"],"target":"s.zip","format":"zip"})"), 200, kOk);
    Reply tar = compress(ws.opts, R"({"paths":["docs"],"target":"s.tar.gz","format":"tar.gz"})");
    EXPECT_EQ(tar.status, 500);
    // Only the word "socket" is required of the message, not its exact text.
    EXPECT_NE(tar.body.find("socket"), std::string::npos) << tar.body;
    ::close(fd);
}

TEST_F(Archives, DamagedEntriesLeaveTheFilesTheyWouldReplace) {
    ws.write("big/first.txt", "first");
    std::string noise;
    // The letters repeat every 26 bytes, so this file packs very small, unlike the noise in the
    // other tests.
    for (unsigned i = 0; i < 300000; ++i) noise += static_cast<char>('a' + (i * 7919u) % 26);
    ws.write("big/second.txt", noise);
    std::string tar = pack("tar.gz", "c.tar.gz");
    // Packs again over the archive just made, this time with only the big folder; `tar` still
    // holds the path.
    ASSERT_EQ(compress(ws.opts, R"({"paths":["big"],"target":"c.tar.gz","format":"tar.gz"})").body, kOk);
    // Half of the compressed stream is enough for first.txt but ends inside second.txt.
    ASSERT_EQ(::truncate(tar.c_str(), std::filesystem::file_size(tar) / 2), 0);
    ws.write("un/big/second.txt", "old second");
    ASSERT_EQ(::rename(tar.c_str(), ws.path("un/c.tar.gz").c_str()), 0);
    Reply r = decompress(ws.opts, R"({"archive":"c.tar.gz","target":"un"})");
    EXPECT_EQ(r.status, 500);
    // Finding the text at position 0 makes this a prefix test, which leaves the wording of the
    // error open.
    EXPECT_EQ(r.body.rfind("{\"error\":\"", 0), 0u) << r.body;
    EXPECT_EQ(ws.read("un/big/first.txt"), "first");  // what came before the damage
    EXPECT_EQ(ws.read("un/big/second.txt"), "old second");
    // The partly unpacked content must not remain under another name.
    EXPECT_EQ(folderNames(ws.path("un/big")), (std::set<std::string>{"first.txt", "second.txt"}));

    // Stored, so one changed byte of content fails only the checksum.
    ws.write("crc/notes.txt", "old notes");
    // The changed text has the same length as the original, so sizes and offsets in the archive
    // still hold. Only the first of its hundred repeats is altered.
    python({"import sys, zipfile\n"
            "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('notes.txt', 'NEW-NOTES' * 100)\n"
            "data = open(sys.argv[1], 'rb').read().replace(b'NEW-NOTES', b'NEW-NOTEZ', 1)\n"
            "open(sys.argv[1], 'wb').write(data)",
            ws.path("crc/bad.zip")});
    r = decompress(ws.opts, R"({"archive":"bad.zip","target":"crc"})");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "{\"error\":\"zip: checksum error\",\"success\":false}\n");
    EXPECT_EQ(ws.read("crc/notes.txt"), "old notes");
    EXPECT_EQ(folderNames(ws.path("crc")), (std::set<std::string>{"bad.zip", "notes.txt"}));
}

// Python: text_tar(src, folder, count, size, seed) writes COUNT files of
// about SIZE bytes of text into SRC/FOLDER and returns them as a tar archive,
// with where each file's entry ends in it.
const std::string kTextTar = R"(
import base64, io, os, random, tarfile
def text_tar(src, folder, count, size, seed):
    r = random.Random(seed)
    buf = io.BytesIO()
    ends = []
    with tarfile.open(fileobj=buf, mode='w') as t:
        for i in range(count):
            name = '%s/%s%02d.txt' % (folder, folder, i)
            os.makedirs(os.path.join(src, folder), exist_ok=True)
            open(os.path.join(src, name), 'wb').write(base64.b64encode(r.randbytes(size * 3 // 4)))
            t.add(os.path.join(src, name), arcname=name)
            ends.append((name, buf.tell()))
    return buf.getvalue(), ends
)";

// XZ is decompressed ahead of the tar reader into a few waiting blocks: a
// stream that fails, or a tar reader that stops, well past them still ends
// with the failure due and keeps what came before it.
TEST_F(Archives, TarXzFailingPastTheBlocksDecompressedAhead) {
    // 40 files of 64 KiB of text into SRC, packed as tar.gz and as tar.xz
    // with DAMAGE; prints the files the decompressed stream holds whole at
    // least one 64 KiB block before the damage.
    const std::string make = kTextTar + R"(
import gzip, lzma, sys
src, out, damage = sys.argv[1:]
data, ends = text_tar(src, 'f', 40, 65536, 11)
open(out + '.tar.gz', 'wb').write(gzip.compress(data))
xz = bytearray(lzma.compress(data))
if damage == 'corrupt':
    xz[len(xz) * 3 // 4] ^= 0x55
elif damage == 'truncate':
    xz = xz[:len(xz) * 3 // 4]
open(out + '.tar.xz', 'wb').write(xz)
d = lzma.LZMADecompressor()
good = 0
try:
    for at in range(0, len(xz), 4096):
        good += len(d.decompress(bytes(xz[at:at + 4096])))
except lzma.LZMAError:
    pass
print(' '.join(n for n, end in ends if end <= good - 65536))
)";
    struct Case {
        const char* damage;  // "stop": none, but the tar reader stops early
        std::string error;   // empty: whatever the same tar unpacked from gzip ends with
    };
    // The texts must match to the byte, including the two spaces in the second one. An empty text
    // means that the expected reply is taken from a gzip run below.
    const Case cases[] = {
        {"corrupt", "Lzma library error: Corrupted input data"},
        {"truncate", "Lzma library error:  No progress is possible"},
        {"stop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        const std::string dir = std::string("xz-") + c.damage;
        ws.mkdir(dir + "/un");
        // Builds both archives and returns the names of the files that must come out whole. The
        // originals stay under src for comparison.
        std::string intact = python({make, ws.path(dir + "/src"), ws.path(dir + "/un/a"), c.damage});
        std::string reply = "{\"error\":\"" + c.error + "\",\"success\":false}\n";
        // Both archives hold the same tar, so stopping at the same obstacle must give the same
        // reply whichever compression is used.
        if (c.error.empty()) {
            // A folder where the eleventh file goes: the tar reader stops there.
            ws.mkdir(dir + "/un/f/f10.txt/in");
            Reply gz = decompress(ws.opts, fmt::format(R"({{"archive":"a.tar.gz","target":"{}/un"}})", dir));
            ASSERT_EQ(gz.status, 500);
            reply = gz.body;
            intact.clear();
            // Notes which files the gzip run wrote and deletes them, so the xz run has to write
            // them itself. The folder f10.txt stays in place as the obstacle.
            for (const auto& name : folderNames(ws.path(dir + "/un/f"))) {
                if (name == "f10.txt") continue;
                ASSERT_EQ(::unlink(ws.path(dir + "/un/f/" + name).c_str()), 0);
                intact += " f/" + name;
            }
        }
        Reply r = decompress(ws.opts, fmt::format(R"({{"archive":"a.tar.xz","target":"{}/un"}})", dir));
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.body, reply);
        std::istringstream names(intact);
        size_t whole = 0;
        // Compares inside EXPECT_TRUE, so a mismatch prints the file's name and not 64 KiB of
        // content.
        for (std::string name; names >> name; ++whole)
            EXPECT_TRUE(fileBytes(ws.path(dir + "/un/" + name)) == fileBytes(ws.path(dir + "/src/" + name))) << name;
        // Ten files of 64 KiB are 640 KiB of output before the failure. The floor also catches an
        // empty list of names, with which the loop above would check nothing.
        EXPECT_GE(whole, 10u);  // past the blocks decompressed ahead
    }
}

// A gzip stream that is damaged anywhere, past the end of the tar archive
// too, is a failure with the decompressor's text; the files before the damage
// stay whole. Bytes after the last member that start no other are ignored
// once the tar archive has ended, as gzip ignores them.
TEST_F(Archives, DamagedGzipIsNeverSuccess) {
    // 20 files of 16 KiB of text as tar, gzip-compressed with DAMAGE into OUT;
    // prints the files that come whole before the damage, and the failure.
    const std::string make = kTextTar + R"(
import gzip, sys, zlib
src, out, damage = sys.argv[1:]
tar, ends = text_tar(src, 'g', 20, 16384, 3)
gz = gzip.compress(tar)
whole = [n for n, _ in ends]
error = ''
header = b'\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff'
if damage == 'checksum':
    gz = gz[:-8] + bytes([gz[-8] ^ 1]) + gz[-7:]
    error = 'gzip: invalid checksum'
elif damage == 'length':
    gz = gz[:-1] + bytes([gz[-1] ^ 1])
    error = 'gzip: invalid checksum'
elif damage == 'cut-trailer':
    gz = gz[:-3]
    error = 'unexpected EOF'
elif damage in ('cut', 'bad-block'):
    half = ends[9][1] + 700
    co = zlib.compressobj(6, zlib.DEFLATED, -15)
    body = co.compress(tar[:half]) + co.flush(zlib.Z_FULL_FLUSH)
    if damage == 'cut':
        gz = header + body
        error = 'unexpected EOF'
    else:
        # A block of the reserved type 3.
        gz = header + body + b'\x07' + b'\x00' * 64
        error = 'flate: corrupt input before offset %d' % (len(header) + len(body) + 1)
    whole = [n for n, end in ends if end <= half]
elif damage == 'garbage-after':
    gz += b'trailing bytes, not gzip'
elif damage == 'second-member':
    # The first member ends with a whole entry; the second one's header is broken.
    split = ends[9][1]
    second = bytearray(gzip.compress(tar[split:]))
    second[0] ^= 1
    gz = gzip.compress(tar[:split]) + bytes(second)
    error = 'gzip: invalid header'
    whole = [n for n, end in ends if end <= split]
elif damage == 'two-members':
    gz = gzip.compress(tar[:50000]) + gzip.compress(tar[50000:])
open(out, 'wb').write(gz)
print(error)
print(' '.join(whole))
)";
    // The last two are not failures: trailing bytes that are not gzip are ignored, and two sound
    // members read as one stream.
    for (const char* damage :
         {"checksum", "length", "cut-trailer", "cut", "bad-block", "second-member", "garbage-after", "two-members"}) {
        SCOPED_TRACE(damage);
        const std::string dir = std::string("gz-") + damage;
        ws.mkdir(dir + "/un");
        // The program prints the expected error on the first line, empty for success, and the
        // names of the whole files on the second.
        std::istringstream made(python({make, ws.path(dir + "/src"), ws.path(dir + "/un/a.tar.gz"), damage}));
        std::string error, intact;
        std::getline(made, error);
        std::getline(made, intact);
        Reply r = decompress(ws.opts, fmt::format(R"({{"archive":"a.tar.gz","target":"{}/un"}})", dir));
        if (error.empty()) {
            expectReply(r, 200, kOk);
        } else {
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(r.body, "{\"error\":\"" + error + "\",\"success\":false}\n");
        }
        std::istringstream names(intact);
        size_t whole = 0;
        for (std::string name; names >> name; ++whole)
            EXPECT_TRUE(fileBytes(ws.path(dir + "/un/" + name)) == fileBytes(ws.path(dir + "/src/" + name))) << name;
        // Guards against a short or empty list of names, with which the comparisons above would
        // prove little.
        EXPECT_GE(whole, 9u);
    }
}

TEST(ArchivesOnAFullDisk, WriteFailuresAreTheResultAndKeepTheOldFiles) {
    // An empty path means there is no small disk to use, and the test ends without checking
    // anything.
    std::string disk = testing::smallDisk("256k");
    if (disk.empty()) return;
    Workspace ws;
    // Points the handlers at the small disk; from here on paths are built from opts.dir.
    ws.opts.dir = disk + "/work";
    std::filesystem::create_directories(ws.opts.dir + "/src");
    // Incompressible, so packing it needs as much room again.
    std::string noise;
    // 150 KiB of noise and an archive of about the same size come to some 300 KiB, more than the
    // 256 KiB disk can hold.
    for (unsigned i = 0, x = 1; i < (150u << 10); ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    // The unnamed stream closes at the end of the statement, so the bytes are in the file before
    // it is packed.
    std::ofstream(ws.opts.dir + "/src/noise.bin") << noise;
    std::ofstream(ws.opts.dir + "/n.zip") << "old archive";
    expectReply(compress(ws.opts, R"({"paths":["src"],"target":"n.zip","format":"zip"})"), 500,
                R"({"error":"write )" + ws.opts.dir +
                    R"(/n.zip: no space left on device","success":false})"
                    "\n");
    EXPECT_EQ(fileBytes(ws.opts.dir + "/n.zip"), "old archive");
    // A leftover temporary file would show here, and would also take up the little room there is.
    EXPECT_EQ(folderNames(ws.opts.dir), (std::set<std::string>{"n.zip", "src"}));
    // Frees space, so that the second half starts from a disk that is nearly empty.
    std::filesystem::remove(ws.opts.dir + "/src/noise.bin");

    // Small packed, larger than the disk unpacked: packed off the disk, then brought there.
    Workspace off;
    // 400 KiB of a single letter compress to very little, so the archive fits on the disk while
    // its content cannot.
    off.write("src/zeros.txt", std::string(400 << 10, 'z'));
    expectReply(compress(off.opts, R"({"paths":["src"],"target":"z.tar.gz","format":"tar.gz"})"), 200, kOk);
    std::filesystem::copy_file(off.path("z.tar.gz"), ws.opts.dir + "/z.tar.gz");
    std::ofstream(ws.opts.dir + "/src/zeros.txt") << std::string(1000, 'k');
    expectReply(decompress(ws.opts, R"({"archive":"z.tar.gz"})"), 500,
                R"({"error":"write )" + ws.opts.dir +
                    R"(/src/zeros.txt: no space left on device","success":false})"
                    "\n");
    // The old thousand bytes must survive a write that fails halfway, and the next check finds no
    // partial copy beside them.
    EXPECT_EQ(fileBytes(ws.opts.dir + "/src/zeros.txt"), std::string(1000, 'k'));
    EXPECT_EQ(folderNames(ws.opts.dir + "/src"), (std::set<std::string>{"zeros.txt"}));
}

// In the sandbox, whose /dev holds only harmless devices: writing /dev/full
// fails with "no space left", so a reply that names a write shows the
// device was opened.
TEST(ArchivesAndSpecialFiles, DevicesAndFifosAreNeverOpened) {
    // Outside the sandbox the test returns at once, because it writes into /dev.
    if (!testing::inSandbox()) return;
    Workspace ws;
    // The entries bear the names of the special files made further down, so that unpacking each
    // archive lands exactly on one of them.
    for (const char* name : {"fifo", "tofull", "full"}) ws.write(std::string("src/") + name, "new");
    for (const char* name : {"fifo", "tofull", "full"}) {
        for (const char* format : {"zip", "tar.gz"}) {
            std::string target = fmt::format("{}/{}.{}", name, name, format);
            ws.mkdir(name);
            ASSERT_EQ(compress(ws.opts, fmt::format(R"({{"paths":["src/{}"],"target":"{}","format":"{}"}})", name,
                                                    target, format))
                          .body,
                      kOk);
        }
    }
    // The special files are made after packing, once the archives lie in the same folders. Opening
    // a FIFO with nobody at the other end normally blocks, so a handler that did so could hang
    // here.
    ASSERT_EQ(::mkfifo(ws.path("fifo/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/full", ws.path("tofull/tofull").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/full", ws.path("tofull.zip").c_str()), 0);
    ASSERT_EQ(::mkfifo(ws.path("fifo.zip").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(ws.path("pipe.tar.xz").c_str(), 0644), 0);
    // This archive holds an entry called "full", so unpacking it in /dev aims at /dev/full.
    std::filesystem::copy_file(ws.path("full/full.zip"), "/dev/full.zip");
    // A copy of the options with the root directory as work directory, the only way for a request
    // here to name something in /dev directly.
    Options root = ws.opts;
    root.dir = "/";

    struct Case {
        const char* what;
        // A reference, so the options must outlive the cases; both `root` and `ws.opts` do.
        const Options& opts;
        bool pack;
        std::string body;
        std::string opened;  // the path the failure names
    };
    const std::string x = ws.path("x.log");
    ws.write("x.log", "x");
    // For packing, tofull.zip and fifo.zip are the link and the FIFO at the top of the workspace.
    // For unpacking, the same names are looked up in the target folder, where the real archives
    // lie.
    const Case cases[] = {
        {"pack onto a device", root, true, R"({"paths":[")" + x + R"("],"target":"dev/full","format":"zip"})",
         "/dev/full"},
        {"pack onto a link to a device", ws.opts, true, R"({"paths":["x.log"],"target":"tofull.zip","format":"zip"})",
         ws.path("tofull.zip")},
        {"pack onto a FIFO", ws.opts, true, R"({"paths":["x.log"],"target":"fifo.zip","format":"zip"})",
         ws.path("fifo.zip")},
        {"pack onto a FIFO as tar", ws.opts, true, R"({"paths":["x.log"],"target":"fifo.zip","format":"tar.gz"})",
         ws.path("fifo.zip")},
        {"unpack a FIFO", ws.opts, false, R"({"archive":"pipe.tar.xz"})", ws.path("pipe.tar.xz")},
        {"unpack onto a device", root, false, R"({"archive":"full.zip","target":"dev"})", "/dev/full"},
        {"unpack onto a link to a device", ws.opts, false, R"({"archive":"tofull.zip","target":"tofull"})",
         ws.path("tofull/tofull")},
        {"unpack onto a link to a device from tar", ws.opts, false,
         R"({"archive":"tofull.tar.gz","target":"tofull"})", ws.path("tofull/tofull")},
        {"unpack onto a FIFO", ws.opts, false, R"({"archive":"fifo.zip","target":"fifo"})", ws.path("fifo/fifo")},
        {"unpack onto a FIFO from tar", ws.opts, false, R"({"archive":"fifo.tar.gz","target":"fifo"})",
         ws.path("fifo/fifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The refusal has to come from the open step. A message about a write would mean that the
        // device had been opened.
        expectReply(c.pack ? compress(c.opts, c.body) : decompress(c.opts, c.body), 500,
                    R"({"error":"open )" + c.opened + R"(: invalid argument","success":false})" + "\n");
    }
    struct stat st;
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    // The device must still be a device and not have been replaced by an ordinary file.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const char* fifo : {"fifo/fifo", "fifo.zip", "pipe.tar.xz"}) {
        // lstat looks at the entry itself and does not open it.
        ASSERT_EQ(::lstat(ws.path(fifo).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << fifo;
    }
    EXPECT_EQ(folderNames("/dev").count("full.zip"), 1u);
    // No temporary file may remain next to the FIFO after the refused unpacking.
    EXPECT_EQ(folderNames(ws.path("fifo")), (std::set<std::string>{"fifo", "fifo.tar.gz", "fifo.zip"}));
}

}  // namespace
}  // namespace filemanager
