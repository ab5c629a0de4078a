// PCBOARD.SYS and the caller's record in the BBS's user file USERS: two
// files of fixed-length records, read whole before any field is taken.
#include <array>
#include <cstdint>
#include <string>

#include "doorlib/dropfile_fields.h"
#include "doorlib/dropfile_names.h"
#include "doorlib/dropfile_walker.h"
#include "doorlib/dropfiles.h"
#include "doorlib/session.h"
#include "platform/dos/doserror.h"
#include "platform/dos/dosfile.h"

namespace {

constexpr DropFileNames kUsersNames{"USERS", "USERS", kDropFileReadingFirst, "USERS!"};

constexpr std::size_t kPcboardRecordSize = 128;
constexpr std::size_t kUsersRecordSize = 400;
using PcboardRecord = std::array<uint8_t, kPcboardRecordSize>;
using UsersRecord = std::array<uint8_t, kUsersRecordSize>;

// PCBOARD.SYS offsets.
constexpr std::size_t kGraphicsFlag = 11;
constexpr std::size_t kRateText = 18, kRateWidth = 5;
constexpr std::size_t kUserRecordNumber = 23;
constexpr std::size_t kName = 84, kNameWidth = 25;
constexpr std::size_t kMinutesLeft = 109;
constexpr std::size_t kPortDigit = 125;
// USERS record offsets.
constexpr std::size_t kCity = 25, kCityWidth = 24;
constexpr std::size_t kPhone = 61, kPhoneWidth = 13;
constexpr std::size_t kSecurityLevel = 107;

int16_t Int16At(const uint8_t* bytes, std::size_t offset) {
  return static_cast<int16_t>(bytes[offset] | (bytes[offset + 1] << 8));  // little-endian
}

std::string TrimmedText(const uint8_t* bytes, std::size_t offset, std::size_t width) {
  std::string text(reinterpret_cast<const char*>(bytes + offset), width);  // NULs are no padding
  TrimBlanks(text);
  return text;
}

// Reads the one record and closes the file; false when the open failed.
// `read_ok` tells whether the positioning, the read and the close all went well.
bool ReadRecord(const DropFileNames& names, std::size_t size, int32_t record_number, uint8_t* record, bool& read_ok) {
  platform::RecordFile file;
  if (file.Reset(DropFilePath(names.file_name), size) != platform::kDosOk) return false;
  // Record numbers count from 1; 0 or a negative one names no record.
  read_ok = record_number >= 1 && file.Seek(static_cast<uint32_t>(record_number - 1)) == platform::kDosOk &&
            file.Read(record) == platform::kDosOk;
  read_ok = file.Close() == platform::kDosOk && read_ok;
  return true;
}

void ReadWhole(const DropFileNames& names, std::size_t size, int32_t record_number, uint8_t* record) {
  bool read_ok = false;
  if (!ReadRecord(names, size, record_number, record, read_ok)) DropFileOpenFailed(names);
  if (!read_ok) DropFileReadFailed(names);
}

void TakeFields(const PcboardRecord& pcboard, const UsersRecord& user) {
  DoorSession().ComPort = static_cast<int16_t>(pcboard[kPortDigit] - '0');  // a blank gives a negative port: none
  DoorSession().BaudRate =
      static_cast<int32_t>(WholeNumber(TrimmedText(pcboard.data(), kRateText, kRateWidth)).value_or(0));
  DoorSession().UserName = PrintableText(TrimmedText(pcboard.data(), kName, kNameWidth));
  DoorSession().UserCity = PrintableText(TrimmedText(user.data(), kCity, kCityWidth));
  DoorSession().AnsiEnabled = pcboard[kGraphicsFlag] == 'Y';
  DoorSession().SecurityLevel = user[kSecurityLevel];
  DoorSession().MinutesLeft = Int16At(pcboard.data(), kMinutesLeft);
  DoorSession().UserPhone = PrintableText(TrimmedText(user.data(), kPhone, kPhoneWidth));
}

}  // namespace

void ReadPcboardSys() {
  // Both existence tests come first: a missing USERS is reported before
  // anything of PCBOARD.SYS is read.
  if (!FileExists(DropFilePath(kPcboardSysNames.file_name))) DropFileNotFound(kPcboardSysNames);
  if (!FileExists(DropFilePath(kUsersNames.file_name))) DropFileNotFound(kUsersNames);

  PcboardRecord pcboard{};
  ReadWhole(kPcboardSysNames, kPcboardRecordSize, 1, pcboard.data());
  UsersRecord user{};
  ReadWhole(kUsersNames, kUsersRecordSize, Int16At(pcboard.data(), kUserRecordNumber), user.data());
  TakeFields(pcboard, user);
}
