// Plan files: what a row may hold, what it asks of a device, and that a
// plan written by `discover --plan` reads back as "nothing to change".
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/namer/output/OutputFormat.h"
#include "tools/namer/peer/AddressText.h"
#include "tools/namer/peer/PasswordFile.h"
#include "tools/namer/peer/Plan.h"

namespace {

using peer::PlanRow;

// Wraps the text in a stream and hands it to ReadPlan with the given folder and command-line
// credentials. It returns the rows whether or not ReadPlan succeeded, so each caller must check ok
// before trusting them.
std::vector<PlanRow> Read(
    const std::string& text, bool& ok, std::string& error,
    const std::optional<peer::Credentials>& credentials = std::nullopt,
    const std::string& folder = "") {
    std::istringstream in(text);
    std::vector<PlanRow> rows;
    ok = peer::ReadPlan(in, folder, credentials, rows, error);
    return rows;
}

// A plan text that ReadPlan must refuse as a whole, as opposed to a text it accepts while marking
// single rows invalid.
struct HeaderCase {
    const char* name;
    const char* text;
};

class PlanHeaders : public testing::TestWithParam<HeaderCase> {};

// Only the return value and a nonempty error are checked here; whatever rows came back are
// ignored.
TEST_P(PlanHeaders, RefusedAsAWhole) {
    bool ok = true;
    std::string error;
    Read(GetParam().text, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
}

// A header is needed before any row, so empty input and comment-only input both fail. "address"
// and "Address" count as one column named twice, so column names compare without regard to case.
INSTANTIATE_TEST_SUITE_P(Cases, PlanHeaders,
                         testing::ValuesIn(std::vector<HeaderCase>{
                             {"Empty", ""},
                             {"OnlyComments", "# nothing\n\n"},
                             {"NoMacColumn",
                              "address,netmask\n10.0.0.2,255.0.0.0\n"},
                             {"HeaderNotCsv", "mac,\"address\n"},
                             {"ColumnTwice", "mac,address,Address\n"},
                         }),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                             return info.param.name;
                         });

struct RowCase {
    const char* name;
    std::string row;      // under the header below
    const char* invalid;  // part of the reason, or null for a usable row
};

class PlanRows : public testing::TestWithParam<RowCase> {};

TEST_P(PlanRows, UsableOrInvalidWithAReason) {
    bool ok = false;
    std::string error;
    // The fixed row has seven cells under nine column names, so a row may stop short of the last
    // columns.
    const std::vector<PlanRow> rows =
        Read(std::string("mac,address,netmask,gateway,dhcp,name,settings_text,"
                         "user,password_file\n") +
                 "02:77:00:00:00:07,,,,,,\n" + GetParam().row + "\n",
             ok, error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].line, 3);
    if (!GetParam().invalid) {
        // The streamed message runs only when the check fails, which is exactly when invalid holds
        // a value, so the dereference has something to read.
        EXPECT_FALSE(rows[1].invalid) << *rows[1].invalid;
    } else {
        ASSERT_TRUE(rows[1].invalid);
        EXPECT_NE(rows[1].invalid->find(GetParam().invalid), std::string::npos)
            << *rows[1].invalid;
    }
}

// MACs are taken with colons, with no separators, or in dotted groups of four. A /24 suffix sets
// the netmask, and a netmask cell may repeat it as 24 but must not contradict it. Netmask lengths
// run from 0 to 32. Empty cells past the last column are dropped, but a nonempty tenth cell
// ("extra") makes the row invalid. A 64-character name is too long. A user with no password_file
// is refused because no command-line credentials are passed here.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRows,
    testing::ValuesIn(std::vector<RowCase>{
        {"OnlyMac", "02:77:00:00:00:01", nullptr},
        {"Static",
         "02:77:00:00:00:01,10.1.2.3,255.255.255.0,10.1.2.1,false,eth0,lab",
         nullptr},
        {"Dhcp", "02:77:00:00:00:01,,,,yes", nullptr},
        {"BadMac", "02:77:00:00:01,10.1.2.3",
         "mac 02:77:00:00:01 is not a hardware address: give six hex octets"},
        {"MacWithoutSeparators", "027700000001", nullptr},
        {"MacDotted", "0277.0000.0001,10.1.2.3,255.255.255.0", nullptr},
        {"CidrAddress", "02:77:00:00:00:01,10.1.2.3/24", nullptr},
        {"CidrAddressAndSameNetmask", "02:77:00:00:00:01,10.1.2.3/24,24",
         nullptr},
        {"CidrAddressAndOtherNetmask",
         "02:77:00:00:00:01,10.1.2.3/24,255.255.0.0",
         "gives netmask 255.255.255.0, the netmask given is 255.255.0.0"},
        {"NetmaskLength", "02:77:00:00:00:01,10.1.2.3,16", nullptr},
        {"BadNetmask", "02:77:00:00:00:01,10.1.2.3,33",
         "netmask 33 is not a netmask: give a dotted netmask"},
        {"BadPrefix", "02:77:00:00:00:01,10.1.2.3/40",
         "the prefix length after / must be 0 to 32"},
        {"EmptyCellsPastTheLastColumn",
         "02:77:00:00:00:01,10.1.2.3,24,,,,,,,,,", nullptr},
        {"NoMac", ",10.1.2.3", "no mac"},
        {"BadAddress", "02:77:00:00:00:01,10.1.2.300", "address 10.1.2.300"},
        {"BadDhcpWord", "02:77:00:00:00:01,,,,maybe", "dhcp maybe"},
        {"DhcpWithAddress", "02:77:00:00:00:01,10.1.2.3,,,true",
         "dhcp true with"},
        {"BadEscape", "02:77:00:00:00:01,,,,,eth\\q", "backslash"},
        {"NameTooLong", "02:77:00:00:00:01,,,,," + std::string(64, 'n'),
         "name takes at most"},
        {"TooManyCells", "02:77:00:00:00:01,,,,,,,,,extra", "cells for"},
        {"UnclosedQuote", "02:77:00:00:00:01,\"10.1.2.3", "quote"},
        {"SameMacTwice", "02:77:00:00:00:07,10.1.2.3", "on line 2 already"},
        {"UserWithoutPassword", "02:77:00:00:00:01,,,,,,,admin",
         "user without password_file"},
        {"PasswordFileMissing",
         "02:77:00:00:00:01,,,,,,,admin,no-such-password-file",
         "password_file: cannot read"},
    }),
    [](const testing::TestParamInfo<RowCase>& info) {
        // Each case's name becomes the gtest parameter name, so names are plain identifiers.
        return info.param.name;
    });

// A plan saved by a spreadsheet: a byte-order mark, ';' between cells,
// names in other case, a column of its own, other forms of MACs and
// addresses, CRLF line ends, a formula cell guarded by '.
TEST(Plan, SavedByASpreadsheetReadsAsThePlainOne) {
    bool ok = false;
    std::string error;
    // This is the reference reading. It has a quoted settings text holding a comma, and a name
    // "'=cmd" whose leading apostrophe is dropped on reading (checked below as "=cmd").
    const std::vector<PlanRow> plain = Read(
        "mac,address,netmask,gateway,dhcp,name,settings_text\n"
        "02:77:00:00:00:01,10.1.2.3,255.255.255.0,10.1.2.1,false,eth0,"
        "\"lab, bench 1\"\n"
        "02:77:00:00:00:02,,,,true,'=cmd,\n",
        ok, error);
    ASSERT_TRUE(ok) << error;
    std::vector<std::string> notes;
    std::istringstream saved(
        "\xEF\xBB\xBFMAC;Address;Netmask;Gateway;DHCP;Name;Settings_Text;"
        "Comment;Comment\r\n"
        "02-77-00-00-00-01;10.1.2.3/24;;10.1.2.1;false;eth0;lab, bench 1;"
        "rack 3;\r\n"
        "027700000002;;;;true;'=cmd;;;\r\n");
    std::vector<PlanRow> rows;
    // The sixth argument receives notes about the input. Here they are collected so that the note
    // on ignored columns can be counted.
    ASSERT_TRUE(
        peer::ReadPlan(saved, "", std::nullopt, rows, error,
                       [&](const std::string& line) { notes.push_back(line); }))
        << error;
    ASSERT_EQ(rows.size(), plain.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].invalid) << *rows[i].invalid;
        // Line numbers must match the reference, so neither the byte-order mark nor CRLF endings
        // shift the count.
        EXPECT_EQ(rows[i].line, plain[i].line);
        EXPECT_EQ(rows[i].mac, plain[i].mac);
        EXPECT_EQ(rows[i].address, plain[i].address);
        EXPECT_EQ(rows[i].netmask, plain[i].netmask);
        EXPECT_EQ(rows[i].gateway, plain[i].gateway);
        EXPECT_EQ(rows[i].dhcp, plain[i].dhcp);
        EXPECT_EQ(rows[i].name, plain[i].name);
        EXPECT_EQ(rows[i].settingsText, plain[i].settingsText);
    }
    EXPECT_EQ(rows[1].name, "=cmd");
    ASSERT_EQ(notes.size(), 1u);  // the extra columns, named once
    // rfind with position 0 is a starts-with test. The full list of plan columns at the end of the
    // note is not pinned down here.
    EXPECT_EQ(notes[0].rfind("line 1: ignoring columns that are not a plan's: "
                             "Comment (a plan's columns are mac, ",
                             0),
              0u)
        << notes[0];
}

// Three rows show how credentials combine. Row 1 leaves both cells empty and takes user and
// password from the command line. Row 2 gives both and uses its own. Row 3 gives only
// password_file, so its user comes from the command line and its password from the file.
TEST(Plan, RowCredentialsFromThePlansFolderOrTheCommandLine) {
    const std::string folder = testing::TempDir();
    // The file sits in the folder handed to ReadPlan, so the relative cell "row-password" names
    // it. Only its first line, without the newline, becomes the password.
    std::ofstream(folder + "/row-password") << "row-secret\n";
    bool ok = false;
    std::string error;
    const std::vector<PlanRow> rows = Read(
        "mac,user,password_file\n02:77:00:00:00:01,,\n02:77:00:00:00:02,other,"
        "row-password\n"
        "02:77:00:00:00:03,,row-password\n",
        ok, error, peer::Credentials{"admin", "cli-secret"}, folder);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].credentials->user, "admin");
    EXPECT_EQ(rows[0].credentials->password, "cli-secret");
    EXPECT_EQ(rows[1].credentials->user, "other");
    EXPECT_EQ(rows[1].credentials->password, "row-secret");
    EXPECT_EQ(rows[2].credentials->user, "admin");
    EXPECT_EQ(rows[2].credentials->password, "row-secret");
}

// A plan's own password files stay in its folder: a plan handed on must
// not send the first line of any file the technician can read, nor read
// without end.  The folder, beside a file outside it:
//   outside-pw
//   plan/sub/pw          "sub-secret"
//   plan/limit           "limit-secret" and padding: 4096 bytes in all
//   plan/big             more than 4096 bytes
//   plan/dir/            a directory
//   plan/fifo            a named pipe (nobody writes)
//   plan/zero -> /dev/zero, plan/out -> ../outside-pw, plan/in -> sub/pw
struct PasswordFileCase {
    const char* name;
    std::string file;      // the cell; "{plan}" stands for the folder
    const char* reason;    // part of the row's reason, or null
    const char* password;  // read when the row is usable
};

// Builds the file tree described above once for all cases and removes it after the last one.
class PlanPasswordFiles : public testing::TestWithParam<PasswordFileCase> {
protected:
    static void SetUpTestSuite() {
        namespace fs = std::filesystem;
        // One folder per process: ctest runs each case as a process of
        // its own, in parallel.
        root = fs::path(testing::TempDir()) /
               ("plan-password-files-" + std::to_string(getpid()));
        // The tree is cleared first, so a leftover from an earlier run with the same process id
        // cannot make mkfifo or create_symlink fail on an existing path.
        fs::remove_all(root);
        fs::create_directories(root / "plan" / "sub");
        fs::create_directories(root / "plan" / "dir");
        const fs::path plan = root / "plan";
        std::ofstream(root / "outside-pw") << "outside-secret\n";
        std::ofstream(plan / "sub" / "pw") << "sub-secret\n";
        const std::string limit = "limit-secret\n";
        // The file is exactly MaxPasswordFileBytes long: 13 bytes of text, then padding up to the
        // limit (4083 bytes of 'x' when the limit is the 4096 the messages name).
        std::ofstream(plan / "limit")
            << limit
            << std::string(peer::MaxPasswordFileBytes - limit.size(), 'x');
        // The file is 11 bytes of text plus a full limit of padding, so it is over the limit by 11
        // bytes.
        std::ofstream(plan / "big")
            << "big-secret\n"
            << std::string(peer::MaxPasswordFileBytes, 'x');
        // Nothing ever writes to this pipe, and opening a pipe for reading waits for a writer. The
        // NamedPipe case can finish only if the reader refuses it without waiting on such an open.
        ASSERT_EQ(mkfifo((plan / "fifo").c_str(), 0600), 0);
        // Three links: one to an absolute path outside, one climbing out with "..", and one
        // staying inside. The cases accept or refuse each by where the link ends, not by the
        // cell's text.
        fs::create_symlink("/dev/zero", plan / "zero");
        fs::create_symlink("../outside-pw", plan / "out");
        fs::create_symlink("sub/pw", plan / "in");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(root); }

    static std::filesystem::path root;
};

// The static member must be defined out of class. It stays empty until SetUpTestSuite assigns it.
std::filesystem::path PlanPasswordFiles::root;

// The cell goes under a user of "admin" with no command-line credentials, so the row's own file is
// its only password source.
TEST_P(PlanPasswordFiles, ConfinedToThePlansFolder) {
    const PasswordFileCase& c = GetParam();
    const std::string plan = (root / "plan").string();
    std::string file = c.file;
    // Only the first "{plan}" is replaced; 6 is its length. The result is an absolute path that
    // lies inside the folder.
    if (const size_t at = file.find("{plan}"); at != std::string::npos)
        file.replace(at, 6, plan);
    bool ok = false;
    std::string error;
    const std::vector<PlanRow> rows =
        Read("mac,user,password_file\n02:77:00:00:00:01,admin," + file + "\n",
             ok, error, std::nullopt, plan);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 1u);
    if (c.reason) {
        ASSERT_TRUE(rows[0].invalid);
        EXPECT_NE(rows[0].invalid->find(c.reason), std::string::npos)
            << *rows[0].invalid;
    } else {
        ASSERT_FALSE(rows[0].invalid) << *rows[0].invalid;
        EXPECT_EQ(rows[0].credentials->password, c.password);
    }
}

// This reason comes from the cell's text alone, before any file is opened.
const char* const NotInside =
    "password_file: must be a relative path inside the plan's folder";

// Both absolute cells are refused, even the one pointing inside the folder. So is any ".." step,
// even one that ends back inside. A link is accepted only when its target stays inside. Exactly
// the limit is accepted; more than the limit, a directory or a pipe is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanPasswordFiles,
    testing::ValuesIn(std::vector<PasswordFileCase>{
        {"InASubfolder", "sub/pw", nullptr, "sub-secret"},
        {"LinkInsideTheFolder", "in", nullptr, "sub-secret"},
        {"AtTheSizeLimit", "limit", nullptr, "limit-secret"},
        {"AbsoluteEvenInside", "{plan}/sub/pw", NotInside, nullptr},
        {"AbsoluteElsewhere", "/etc/hostname", NotInside, nullptr},
        {"Parent", "../outside-pw", NotInside, nullptr},
        {"ClimbingThroughASubfolder", "sub/../../outside-pw", NotInside,
         nullptr},
        {"DotDotBackInside", "sub/../sub/pw", NotInside, nullptr},
        {"LinkOutside", "out", "leads outside the plan's folder", nullptr},
        {"LinkToDevZero", "zero", "leads outside the plan's folder", nullptr},
        {"Directory", "dir", "not a regular file", nullptr},
        {"NamedPipe", "fifo", "not a regular file", nullptr},
        {"TooLarge", "big", "larger than 4096 bytes", nullptr},
        {"Missing", "nothing-here", "cannot read", nullptr},
    }),
    [](const testing::TestParamInfo<PasswordFileCase>& info) {
        return info.param.name;
    });

// --password-file is the technician's own choice: any path, but no more
// read than a plan's file.
TEST(PasswordFile, CommandLineTakesAnyPathReadBounded) {
    const std::string outside = testing::TempDir() + "/cli-password";
    std::ofstream(outside) << "cli-secret\r\nsecond line\n";
    // The stream argument is read only when the path is "-"; with a real path an empty stream is
    // passed.
    std::istringstream none;
    std::string password, error;
    ASSERT_TRUE(peer::ReadPasswordFile(outside, none, password, error))
        << error;
    // Only the first line is kept, and its "\r" is stripped along with the newline.
    EXPECT_EQ(password, "cli-secret");

    // The command line may name any path, but the read is still bounded. An endless device is
    // reported as too large rather than read without end.
    EXPECT_FALSE(peer::ReadPasswordFile("/dev/zero", none, password, error));
    EXPECT_EQ(error, "/dev/zero: larger than 4096 bytes");

    // Rewriting the same file truncates it; one byte over the limit is enough to refuse it.
    std::ofstream(outside) << std::string(peer::MaxPasswordFileBytes + 1, 'x');
    EXPECT_FALSE(peer::ReadPasswordFile(outside, none, password, error));
    EXPECT_EQ(error, outside + ": larger than 4096 bytes");

    std::istringstream endless(
        std::string(peer::MaxPasswordFileBytes + 100, 'x'));
    EXPECT_FALSE(peer::ReadPasswordFile("-", endless, password, error));
    EXPECT_EQ(error, "the first line on stdin is larger than 4096 bytes");
    // Only so much was taken from the stream.
    EXPECT_EQ(endless.tellg(),
              static_cast<std::streamoff>(peer::MaxPasswordFileBytes + 1));

    std::istringstream piped("stdin-secret\nrest");
    ASSERT_TRUE(peer::ReadPasswordFile("-", piped, password, error)) << error;
    // Only the first line is taken from the stream; "rest" is left unread.
    EXPECT_EQ(password, "stdin-secret");

    std::istringstream empty;
    EXPECT_FALSE(peer::ReadPasswordFile("-", empty, password, error));
    EXPECT_EQ(error, "nothing on stdin");
}

peer::DeviceDescription Device(bool automatic = false) {
    peer::DeviceDescription device;
    device.mac = 0x027700000001ull;
    device.interfaceName = "eth0";
    device.address = 0x0A4D000Bu;  // 10.77.0.11
    peer::NetworkSettings settings;
    settings.automatic = automatic;
    settings.netmask = 0xFFFF0000u;
    settings.gateway = 0x0A4D0001u;
    settings.text = "bench 3";
    device.settings = settings;
    return device;
}

// automaticNow sets the device's DHCP state. unchanged is what AlreadyHas must say about the
// planned settings. address is the planned address in dotted form.
struct PlanForCase {
    const char* name;
    const char*
        row;  // under "mac,address,netmask,gateway,dhcp,name,settings_text"
    bool automaticNow;
    const char* problem;  // or null
    bool unchanged;
    const char* address;  // planned, or null for automatic
};

class PlanForDevice : public testing::TestWithParam<PlanForCase> {};

// The row must read as usable before PlanFor lays it over the device. A refused plan leaves
// planned empty and puts its reason in problem.
TEST_P(PlanForDevice, LaysTheRowOverTheDevice) {
    const PlanForCase& c = GetParam();
    bool ok = false;
    std::string error;
    const std::vector<PlanRow> rows = Read(
        std::string("mac,address,netmask,gateway,dhcp,name,settings_text\n") +
            c.row + "\n",
        ok, error);
    ASSERT_TRUE(ok && rows.size() == 1 && !rows[0].invalid) << error;
    std::string problem;
    const peer::DeviceDescription device = Device(c.automaticNow);
    const std::optional<peer::PlannedSettings> planned =
        peer::PlanFor(rows[0], device, false, problem);
    if (c.problem) {
        EXPECT_FALSE(planned);
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        return;
    }
    ASSERT_TRUE(planned) << problem;
    EXPECT_EQ(peer::AlreadyHas(device, *planned), c.unchanged);
    if (c.address) {
        ASSERT_TRUE(planned->address);
        EXPECT_EQ(peer::FormatIpv4(*planned->address), c.address);
    } else {
        EXPECT_FALSE(planned->address);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlanForDevice,
    testing::ValuesIn(std::vector<PlanForCase>{
        {"EmptyCellsKeepEverything", "02:77:00:00:00:01", false, nullptr, true,
         "10.77.0.11"},
        {"SameValuesWrittenOut",
         "02:77:00:00:00:01,10.77.0.11,255.255.0.0,10.77.0.1,false,eth0,bench "
         "3",
         false, nullptr, true, "10.77.0.11"},
        {"NewAddressKeepsNetmaskAndGateway", "02:77:00:00:00:01,10.77.0.50",
         false, nullptr, false, "10.77.0.50"},
        {"NewNameOnly", "02:77:00:00:00:01,,,,,eth1", false, nullptr, false,
         "10.77.0.11"},
        {"NewSettingsText", "02:77:00:00:00:01,,,,,,bench 4", false, nullptr,
         false, "10.77.0.11"},
        {"ToDhcp", "02:77:00:00:00:01,,,,true", false, nullptr, false, nullptr},
        {"AlreadyDhcp", "02:77:00:00:00:01,,,,true", true, nullptr, true,
         nullptr},
        {"DhcpDeviceNeedsANetmask", "02:77:00:00:00:01,10.1.2.3", true,
         "needs an address and a netmask", false, nullptr},
        {"DhcpDeviceGetsStatic", "02:77:00:00:00:01,10.1.2.3,255.255.255.0",
         true, nullptr, false, "10.1.2.3"},
        {"KeptGatewayOutsideTheNewSubnet",
         "02:77:00:00:00:01,10.1.2.3,255.255.255.0", false,
         "gateway 10.77.0.1 would be kept but is not another host", false,
         nullptr},
        {"NoGateway", "02:77:00:00:00:01,10.1.2.3,255.255.255.0,0.0.0.0", false,
         nullptr, false, "10.1.2.3"},
        {"BroadcastAddress", "02:77:00:00:00:01,10.77.255.255", false,
         "broadcast address", false, nullptr},
    }),
    [](const testing::TestParamInfo<PlanForCase>& info) {
        return info.param.name;
    });

// The name holds a quote, a backslash, a comma and byte 0x01, and the settings text holds a comma
// and quotes. PlanCells must write them so that ReadPlan returns them, leaving nothing to change
// for both the static and the automatic device.
TEST(Plan, WhatDiscoverWritesReadsBackUnchanged) {
    peer::DeviceDescription device = Device();
    device.interfaceName = std::string("eth\"0\\,\x01");
    device.settings->text = "a,b \"c\"";
    std::string csv = peer::CsvLine(peer::PlanColumns()) + "\n" +
                      peer::CsvLine(peer::PlanCells(device)) + "\n";
    peer::DeviceDescription automatic = Device(true);
    automatic.mac = 0x027700000002ull;
    csv += peer::CsvLine(peer::PlanCells(automatic)) + "\n";
    bool ok = false;
    std::string error;
    const std::vector<PlanRow> rows = Read(csv, ok, error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 2u);
    // Row i was written from devices[i], so each row is laid over the device it came from.
    const peer::DeviceDescription* devices[] = {&device, &automatic};
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_FALSE(rows[i].invalid) << *rows[i].invalid;
        std::string problem;
        const std::optional<peer::PlannedSettings> planned =
            peer::PlanFor(rows[i], *devices[i], false, problem);
        ASSERT_TRUE(planned) << problem;
        EXPECT_TRUE(peer::AlreadyHas(*devices[i], *planned)) << i;
    }
    // The name is compared byte for byte, control byte included, so writing the cell and reading
    // it back cancel out.
    EXPECT_EQ(rows[0].name, device.interfaceName);
}

// Names and settings texts that a spreadsheet would take for formulas are
// written with a leading ' and read back without it; so is one that starts
// with a ' itself.
struct RoundTripCase {
    const char* name;
    std::string text;  // the device's name and settings text
};

class PlanTexts : public testing::TestWithParam<RoundTripCase> {};

// The first cell holds the MAC, so only cells opened by ",\"" can carry the name or the settings
// text checked here.
TEST_P(PlanTexts, ReadBackExactlyAndHarmlessInASpreadsheet) {
    peer::DeviceDescription device = Device();
    // Both text columns receive the case's text, and the suffix keeps them distinct so that a swap
    // would show.
    device.interfaceName = GetParam().text;
    device.settings->text = GetParam().text + " text";
    const std::vector<std::string> cells = peer::PlanCells(device);
    const std::string line = peer::CsvLine(cells);
    // Every cell opens with a quote; a spreadsheet sees what follows it.
    for (const char start : {'=', '+', '-', '@', '\t', '\r'})
        EXPECT_EQ(line.find(std::string(",\"") + start), std::string::npos)
            << line;
    bool ok = false;
    std::string error;
    const std::vector<PlanRow> rows = Read(
        peer::CsvLine(peer::PlanColumns()) + "\n" + line + "\n", ok, error);
    ASSERT_TRUE(ok) << error;
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_FALSE(rows[0].invalid) << *rows[0].invalid;
    EXPECT_EQ(rows[0].mac, device.mac);
    EXPECT_EQ(rows[0].address, device.address);
    EXPECT_EQ(rows[0].name, device.interfaceName);
    EXPECT_EQ(rows[0].settingsText, device.settings->text);
}

// "''" must come back as "''": the writer adds one apostrophe and the reader removes exactly one.
INSTANTIATE_TEST_SUITE_P(Cases, PlanTexts,
                         testing::ValuesIn(std::vector<RoundTripCase>{
                             {"CommandFormula", "=cmd|' /C calc'!A0"},
                             {"Plus", "+1"},
                             {"Minus", "-x"},
                             {"At", "@x"},
                             {"Apostrophe", "'quoted"},
                             {"TwoApostrophes", "''"},
                             {"Plain", "eth0"},
                         }),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                             return info.param.name;
                         });

}  // namespace
