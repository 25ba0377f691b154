// What `namer watch --listen` serves a monitor: the label escaping of the
// exposition format, /metrics as promtool reads it (texts with quotes,
// backslashes, line feeds and bytes that are not ASCII included), and the
// scrape targets of /targets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/namer/output/MetricsText.h"
#include "tools/namer/output/ServiceTargets.h"

namespace {

// One row of the escaping table: the name serves as the test's suffix and as its printed form, and
// raw must turn into exactly escaped.
struct EscapeCase {
    const char* name;
    std::string raw;
    std::string escaped;
};

// Found by argument-dependent lookup because it sits in the same namespace as EscapeCase, so a
// failure prints the case name instead of the raw bytes.
void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.name; }

class LabelValueEscaping : public testing::TestWithParam<EscapeCase> {};

// Only three bytes change: a backslash is doubled, a quote gets a backslash before it, and a line
// feed becomes backslash-n, while tab, carriage return and bytes above ASCII pass through as
// OtherBytesKept shows.
TEST_P(LabelValueEscaping, EscapesExactlyBackslashQuoteAndLineFeed) {
    EXPECT_EQ(peer::LabelValueText(GetParam().raw), GetParam().escaped);
}

// In AllThreeInARow the three raw bytes, backslash then quote then line feed, become six: two
// backslashes, backslash-quote, backslash-n.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelValueEscaping,
    testing::Values(EscapeCase{"Empty", "", ""},
                    EscapeCase{"Plain", "lab-model 1.2", "lab-model 1.2"},
                    EscapeCase{"Backslash", "a\\b", "a\\\\b"},
                    EscapeCase{"Quote", "say \"hi\"", "say \\\"hi\\\""},
                    EscapeCase{"LineFeed", "two\nlines", "two\\nlines"},
                    EscapeCase{"AllThreeInARow", "\\\"\n", "\\\\\\\"\\n"},
                    EscapeCase{"OtherBytesKept", std::string("\t\r\xc3\xa9", 4),
                               std::string("\t\r\xc3\xa9", 4)}),
    [](const testing::TestParamInfo<EscapeCase>& info) {
        // The generated name must be a valid test identifier, so every case name is letters only.
        return info.param.name;
    });

// The fraction is not zero so the timestamp sample must show milliseconds: 1760000000 s plus 250
// ms is expected as 1760000000.250.
const auto Heard = std::chrono::system_clock::time_point(
    std::chrono::seconds(1760000000) + std::chrono::milliseconds(250));

// Builds a row whose source and address agree and that has one http service on port 80; tests
// change single fields afterwards.
peer::SnapshotRow Row(uint64_t mac, uint32_t address, peer::LiveState state) {
    peer::SnapshotRow row;
    row.device.mac = mac;
    row.device.source = address;
    row.device.address = address;
    row.device.heardOn = "eth0";
    row.device.interfaceName = "eth0";
    // Rendered as type="5/7" in the info sample and in the target labels.
    row.device.kind = peer::DeviceKind{5, 7};
    // The four texts appear in this order as the labels text37 to text40.
    row.device.texts = {"model", "fw", "serial", "room"};
    row.device.services = std::vector<peer::Service>{{"http", 80}};
    row.state = state;
    row.lastHeard = Heard;
    return row;
}

// Two devices on the same address, the second silent, with texts that
// must be escaped.
peer::PresenceSnapshot HostileSnapshot() {
    peer::PresenceSnapshot snapshot;
    snapshot.rows.push_back(
        Row(0x020000000001, 0x0a000005, peer::LiveState::Seen));
    snapshot.rows.push_back(
        Row(0x020000000002, 0x0a000005, peer::LiveState::Silent));
    snapshot.rows[0].duplicate = snapshot.rows[1].duplicate = true;
    snapshot.rows[1].device.texts = {"quote \" here", "back\\slash",
                                     "line\nfeed", "caf\xc3\xa9 \x01"};
    // The expected interface label for this row is eth\"1, so the interface label comes from
    // heardOn.
    snapshot.rows[1].device.heardOn = "eth\"1";
    snapshot.queriesSent = 12;
    snapshot.announcementsHeard = 34;
    return snapshot;
}

TEST(MetricsText, SamplesPerDeviceAndCounters) {
    const std::string text = peer::MetricsText(HostileSnapshot(), "1.2.3");
    // The 48-bit MAC 0x020000000001 is printed as six colon-separated hex pairs,
    // 02:00:00:00:00:01.
    const std::string first = "{mac=\"02:00:00:00:00:01\",interface=\"eth0\"}";
    const std::string second =
        "{mac=\"02:00:00:00:00:02\",interface=\"eth\\\"1\"}";
    // Each line is searched with a line feed on both sides, so it must be a whole line of the
    // output and never the very first one; Seen gives up 1, Silent gives up 0.
    for (const std::string& line : std::vector<std::string>{
             "namer_device_up" + first + " 1",
             "namer_device_up" + second + " 0",
             "namer_device_duplicate_address" + first + " 1",
             "namer_device_last_heard_timestamp_seconds" + first +
                 " 1760000000.250",
             std::string("namer_device_info{mac=\"02:00:00:00:00:01\","
                         "interface=\"eth0\","
                         "address=\"10.0.0.5\",name=\"eth0\",type=\"5/"
                         "7\",text37=\"model\","
                         "text38=\"fw\",text39=\"serial\",text40=\"room\"} 1"),
             std::string("namer_queries_sent_total 12"),
             std::string("namer_announcements_received_total 34"),
             std::string("namer_build_info{version=\"1.2.3\"} 1"),
             std::string("# TYPE namer_device_up gauge"),
             std::string("# TYPE namer_queries_sent_total counter")})
        EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line;
    // The texts as the table prints them, then escaped: no raw line feed,
    // quote or byte outside printable ASCII inside a label.
    EXPECT_NE(
        text.find("text37=\"quote \\\" here\",text38=\"back\\\\\\\\slash\","
                  "text39=\"line\\\\x0afeed\",text40=\"caf\\\\xc3\\\\xa9 "
                  "\\\\x01\""),
        std::string::npos)
        << text;
    // Every output byte is a line feed or printable ASCII, so no raw byte from a device text
    // reaches the body.
    for (const char c : text)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << int(c);
}

// Runs only when promtool is on the PATH; both an empty snapshot and the hostile one must pass.
TEST(MetricsText, PromtoolAcceptsIt) {
    if (std::system("command -v promtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "promtool is not installed (scripts/install-deps)";
    const std::string file = testing::TempDir() + "metrics-text.prom";
    for (const peer::PresenceSnapshot& snapshot :
         {peer::PresenceSnapshot(), HostileSnapshot()}) {
        // The temporary stream is flushed and closed at the end of this statement, before promtool
        // reads the file.
        std::ofstream(file) << peer::MetricsText(snapshot, "1.2.3");
        // Standard error is folded into the pipe so warnings land in said too.
        const std::string check = "promtool check metrics < " + file + " 2>&1";
        FILE* pipe = popen(check.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string said;
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe)) said += buffer;
        EXPECT_EQ(pclose(pipe), 0) << said;
        // Any output at all fails the test, not only a non-zero exit status.
        EXPECT_EQ(said, "") << said;
    }
    std::remove(file.c_str());
}

// One group per device and service whose port is not zero; a device without a service list yields
// no group.
TEST(ServiceTargets, OneGroupPerServiceWithAPort) {
    peer::PresenceSnapshot snapshot = HostileSnapshot();
    snapshot.rows[0].device.services =
        std::vector<peer::Service>{{"http", 80}, {"ctl", 5001}, {"none", 0}};
    // With no address the target falls back to the source, 0x0a000009, printed as 10.0.0.9.
    snapshot.rows[1].device.address.reset();  // the sender's address then
    snapshot.rows[1].device.source = 0x0a000009;
    snapshot.rows.push_back(
        Row(0x020000000003, 0x0a000007, peer::LiveState::New));
    snapshot.rows[2].device.services.reset();
    const nlohmann::json groups =
        nlohmann::json::parse(peer::ServiceTargetsJson(snapshot));
    // Three groups: http and ctl from the first row, with port 0 dropped, and http from the
    // second; the New row has no services.
    ASSERT_EQ(groups.size(), 3u) << groups;
    std::vector<std::string> targets;
    for (const nlohmann::json& group : groups) {
        ASSERT_EQ(group["targets"].size(), 1u);
        // The groups follow row order and then service order, as the vector comparison requires.
        targets.push_back(
            group["targets"][0].get<std::string>() + " " +
            group["labels"]["__meta_namer_service"].get<std::string>() + " " +
            group["labels"]["__meta_namer_mac"].get<std::string>());
    }
    EXPECT_EQ(targets,
              (std::vector<std::string>{"10.0.0.5:80 http 02:00:00:00:00:01",
                                        "10.0.0.5:5001 ctl 02:00:00:00:00:01",
                                        "10.0.0.9:80 http 02:00:00:00:00:02"}));
    // These labels are the silent row's: a missing address is an empty string, the interface stays
    // raw because JSON escapes it itself, and the texts are in table form with \x0a rather than
    // label-escaped.
    const nlohmann::json& labels = groups[2]["labels"];
    EXPECT_EQ(labels["__meta_namer_state"], "silent");
    EXPECT_EQ(labels["__meta_namer_interface"], "eth\"1");
    EXPECT_EQ(labels["__meta_namer_address"], "");
    EXPECT_EQ(labels["__meta_namer_text39"], "line\\x0afeed");
    EXPECT_EQ(labels["__meta_namer_text40"], "caf\\xc3\\xa9 \\x01");
    EXPECT_EQ(labels["__meta_namer_type"], "5/7");
}

// An empty snapshot gives exactly "[]".
TEST(ServiceTargets, NoDeviceIsAnEmptyList) {
    EXPECT_EQ(peer::ServiceTargetsJson(peer::PresenceSnapshot()), "[]");
}

}  // namespace
