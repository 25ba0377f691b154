// HostRecorder: formatting of the record lines.
#include "tools/winhost/HostRecorder.h"

#include <cstdio>
#include <cstring>

namespace {

std::string recordFile;

// Binary mode: lines end with a bare line feed, as a reader on Linux expects.
void AppendLine(const std::string& line) {
    FILE* file = std::fopen(recordFile.c_str(), "ab");
    if (file == nullptr) {
        std::fprintf(stderr, "winhost: cannot append to %s\n",
                     recordFile.c_str());
        return;
    }
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

// A fixed text field of the library's records, read up to its terminator
// and never past its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

template <size_t N>
bool FieldEquals(const char (&field)[N], const char* expected) {
    return FieldText(field) == expected;
}

// A host-order IPv4 number in dotted form, most significant byte first.
std::string Dotted(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(address >> 24),
                  unsigned(address >> 16 & 0xFF), unsigned(address >> 8 & 0xFF),
                  unsigned(address & 0xFF));
    return text;
}

}  // namespace

void SetRecordFile(const std::string& path) { recordFile = path; }

int32_t ZIZOVEDI_CALL RecordHostCommand(int32_t code) {
    AppendLine("command " + std::to_string(code));
    return 0;
}

int32_t ZIZOVEDI_CALL CheckCredentials(CredentialBlock* credentials) {
    const bool accepted = FieldEquals(credentials->userName, "admin") &&
                          FieldEquals(credentials->password, "secret");
    AppendLine(accepted ? "credentials accepted" : "credentials refused");
    return accepted ? 0 : CredentialsRefused;
}

int32_t ZIZOVEDI_CALL RecordAppliedSettings(InterfaceInfo* proposed) {
    AppendLine("apply auto=" + std::to_string(proposed->autoAddress) +
               " address=" + Dotted(proposed->address) +
               " netmask=" + Dotted(proposed->netmask) +
               " gateway=" + Dotted(proposed->gateway) +
               " extra=" + Dotted(proposed->extraAddress) + " name=\"" +
               FieldText(proposed->name) + "\" text=\"" +
               FieldText(proposed->settingsText) + "\"");
    return 0;
}
