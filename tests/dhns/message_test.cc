// Control-message frames over socket pairs: the exact bytes written, and what a reader makes
// of every total a peer may send.
#include "dhns/message.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "dhns/conn_test_util.h"

namespace {

using dhnstest::connPair;
using dhnstest::readRest;

// Builds the four header bytes, total first and then type, each with its low byte first. The total
// counts the header itself, so header(18, 1) gives 12 00 01 00 and announces 18 - 4 = 14 payload
// bytes. The brace list keeps zero bytes, which a C string literal would be cut at.
std::string header(uint16_t total, uint16_t type) {
    return {static_cast<char>(total & 0xff), static_cast<char>(total >> 8), static_cast<char>(type & 0xff),
            static_cast<char>(type >> 8)};
}

TEST(Frame, WrittenBytes) {
    struct Case {
        const char* name;
        std::function<platform::Error(platform::io::Writer&)> write;
        std::string want;
    };
    // The literal prefixes carry an explicit length of 4 because they contain zero bytes. 0x12 is
    // 18: 4 bytes of header and the 14 of {"msg":"ping"}.
    const Case cases[] = {
        {"ping", [](auto& w) { return dhns::WriteMessage(w, dhns::msgTypePing, dhns::MessagePingPong{"ping"}); },
         std::string("\x12\x00\x01\x00", 4) + R"({"msg":"ping"})"},
        {"pong", [](auto& w) { return dhns::WriteMessage(w, dhns::msgTypePong, dhns::MessagePingPong{"pong"}); },
         std::string("\x12\x00\x02\x00", 4) + R"({"msg":"pong"})"},
        {"new connection",
         [](auto& w) {
             // The JSON around the 36-character id takes 13 bytes, so the payload has 49 and the
             // total is 53.
             return dhns::WriteMessage(w, dhns::msgTypeDhnsNewConn,
                                       dhns::MessageDhnsNewConn{"0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50"});
         },
         header(53, 10) + R"({"connId":"0b7c3a52-1f7e-4d2b-9a3e-5f1c2d3e4f50"})"},
        // A queued message goes out as its payload alone, compacted.
        {"queued",
         [](auto& w) {
             // The total is taken after compaction: {"connId":"x"} has 14 bytes, hence 18, and the
             // spaces given here are not counted.
             dhns::Message m{dhns::msgTypeDhnsNewConn, {R"({ "connId" : "x" })"}};
             return dhns::WriteMessage(w, m.Type, m.Msg);
         },
         header(18, 10) + R"({"connId":"x"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [a, b] = connPair();
        ASSERT_FALSE(c.write(*a));
        // Closing the writing end gives the reader an end of stream right after the frame, so
        // stray bytes behind it would show in the comparison.
        a->close();
        EXPECT_EQ(readRest(*b), c.want);
    }
}

TEST(Frame, WriterRefusesPayloadBeyondTheLengthField) {
    auto [a, b] = connPair();
    platform::io::StringWriter out;
    // 65531 + 4 = 65535 is the largest total a uint16_t can hold. One byte more would make 65536,
    // which wraps to 0 in the length field.
    EXPECT_FALSE(dhns::writeFrame(out, 1, std::string(65531, 'x')));
    EXPECT_EQ(out.out.size(), 65535u);
    // Emptied so that the last check sees only what the refused call wrote.
    out.out.clear();
    auto err = dhns::writeFrame(out, 1, std::string(65532, 'x'));
    EXPECT_EQ(err.message(), "message of 65532 bytes does not fit a frame");
    EXPECT_EQ(out.out, "") << "nothing of a refused frame is written";
}

TEST(Frame, ReadTotals) {
    struct Case {
        std::string bytes;
        size_t length;
        uint16_t type;
        std::string err;
        std::string payload = "";
    };
    // 4088 is the largest payload the reader takes: a total of 4092 passes, while 4093 is refused
    // even though all of its bytes were sent.
    const std::string big(4088, 'p');
    // A total of 4 is a valid frame with no payload. A refused total reports type 0 whatever the
    // header said, as in header(3, 10), but a payload that is cut short keeps the type already
    // read. In both cases the length is 0.
    const Case cases[] = {
        {header(0, 1), 0, 0, "frame total 0 is shorter than its header"},
        {header(1, 1), 0, 0, "frame total 1 is shorter than its header"},
        {header(2, 1), 0, 0, "frame total 2 is shorter than its header"},
        {header(3, 10), 0, 0, "frame total 3 is shorter than its header"},
        {header(4, 10), 0, 10, ""},
        {header(4092, 7) + big, 4088, 7, "", big},
        {header(4093, 1) + big + "q", 0, 0, "size to max"},
        {header(0xffff, 1), 0, 0, "size to max"},
        {header(18, 1) + R"({"msg":"ping"})", 14, 1, "", R"({"msg":"ping"})"},
        // The stream ends before a frame, inside the header, inside the payload.
        {"", 0, 0, "EOF"},
        {header(18, 1).substr(0, 3), 0, 0, "unexpected EOF"},
        {header(18, 2) + R"({"msg":)", 0, 2, "unexpected EOF"},
    };
    for (const auto& c : cases) {
        // Cut to 24 bytes to keep the 4088-byte payloads out of the failure output.
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 24)));
        auto [a, b] = connPair();
        ASSERT_FALSE(a->write(c.bytes));
        // Without the close, the rows with missing bytes would leave ReadMessage waiting for more
        // instead of meeting the end of the stream.
        a->close();
        std::array<char, dhns::kReadBufferSize> buf{};
        auto [length, type, err] = dhns::ReadMessage(*b, buf);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(err.message(), c.err);
        EXPECT_EQ(std::string(buf.data(), length), c.payload);
    }
}

// Frames that arrive a byte at a time, back to back, are each read whole.
TEST(Frame, OneByteAtATime) {
    auto [a, b] = connPair();
    // Three frames with no gap between them, the middle one without payload. A reader that took
    // even one byte too many would misread the next header.
    const std::string bytes = header(18, 1) + R"({"msg":"ping"})" + header(4, 2) + header(17, 10) + R"({"connId":""})";
    // The connection gets an init-capture because a structured binding cannot be captured directly
    // in C++17.
    std::thread writer([&, &a = a] {
        for (char c : bytes) {
            ASSERT_FALSE(a->write(std::string_view(&c, 1)));
            // The pause lets the reader run between bytes, so that it meets partly arrived headers
            // and payloads.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        a->close();
    });
    std::array<char, dhns::kReadBufferSize> buf{};
    struct Want {
        size_t length;
        uint16_t type;
        std::string payload;
    };
    const Want wants[] = {{14, 1, R"({"msg":"ping"})"}, {0, 2, ""}, {13, 10, R"({"connId":""})"}};
    for (const auto& w : wants) {
        auto [length, type, err] = dhns::ReadMessage(*b, buf);
        ASSERT_FALSE(err) << err.message();
        EXPECT_EQ(length, w.length);
        EXPECT_EQ(type, w.type);
        EXPECT_EQ(std::string(buf.data(), length), w.payload);
    }
    // The stream ends exactly between two frames, which gives "EOF" and not the "unexpected EOF"
    // of a broken frame.
    auto [length, type, err] = dhns::ReadMessage(*b, buf);
    EXPECT_EQ(err.message(), "EOF");
    writer.join();
}

// A peer that stops sending mid-frame is given up at the read deadline.
TEST(Frame, ReadDeadline) {
    auto [a, b] = connPair();
    // The header promises 14 payload bytes and one arrives. The writing end stays open, so only
    // the deadline can end the read.
    ASSERT_FALSE(a->write(header(18, 1) + "{"));
    b->setReadDeadline(platform::SteadyClock::now() + std::chrono::milliseconds(50));
    std::array<char, dhns::kReadBufferSize> buf{};
    auto [length, type, err] = dhns::ReadMessage(*b, buf);
    // The payload byte that did arrive is not reported as a partial length.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(err.message(), "read: i/o timeout");
}

}  // namespace
