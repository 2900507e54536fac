// The result record of every fallible operation, and the host's numeric codes.
#pragma once
#include <cstdint>

// Host (packer interface) error codes.
enum HostCode : uint8_t {
  E_END_ARCHIVE = 10,
  E_NO_MEMORY = 11,
  E_BAD_DATA = 12,
  E_BAD_ARCHIVE = 13,
  E_UNKNOWN_FORMAT = 14,
  E_EOPEN = 15,
  E_ECREATE = 16,
  E_ECLOSE = 17,
  E_EREAD = 18,
  E_EWRITE = 19,
  E_SMALL_BUF = 20,
  E_EABORTED = 21,
  E_NO_FILES = 22,
  E_TOO_MANY_FILES = 23,
  E_NOT_SUPPORTED = 24,
};

enum StatusFlag : uint8_t {
  StatusFailed = 1,   // the operation failed
  StatusOsError = 2,  // osError holds an operating-system error code
  StatusShow = 4,     // the failure is to be shown to the user
  StatusWide = 8,     // message is UTF-16 text (else 8-bit ANSI text)
};

constexpr uint32_t kOsErrorNotEnoughMemory = 8;  // ERROR_NOT_ENOUGH_MEMORY

// Returned by value; never owns what `message` points to (a static text).
struct [[nodiscard]] Status {
  uint8_t flags = 0;
  uint8_t hostCode = 0;
  uint32_t osError = 0;
  const void* message = nullptr;
  // Which check refused damaged input ("FAT part outside the image"). Tests and
  // fuzz findings read it; the host and the user never see it.
  const char* reason = nullptr;

  constexpr bool failed() const { return (flags & StatusFailed) != 0; }
  constexpr bool ok() const { return !failed(); }

  static constexpr Status Success() { return Status{}; }
  // Failed with no code and no message: the host sees 1.
  static constexpr Status Plain() { return Status{StatusFailed, 0, 0, nullptr}; }
  static constexpr Status Code(uint8_t code) { return Status{StatusFailed, code, 0, nullptr}; }
  // Damaged input refused with a host code, naming the check that fired.
  static constexpr Status Refused(uint8_t code, const char* why) {
    return Status{StatusFailed, code, 0, nullptr, why};
  }
  // A failure shown to the user with a fixed text.
  static constexpr Status Message(const char* text) {
    return Status{StatusFailed | StatusShow, 0, 0, text};
  }
  // A failure that carries a text for tests and reports but shows nothing.
  static constexpr Status Unshown(const char* text) { return Status{StatusFailed, 0, 0, text}; }
  static constexpr Status WideMessage(const char16_t* text) {
    return Status{StatusFailed | StatusShow | StatusWide, 0, 0, text};
  }
  // An operating-system error shown with its system text, then `text` (if any).
  static constexpr Status OsError(uint32_t error, const char* text = nullptr) {
    return Status{StatusFailed | StatusOsError | StatusShow, 0, error, text};
  }
  static constexpr Status OutOfMemory() { return OsError(kOsErrorNotEnoughMemory); }

  // The same failure, carrying host code `code` as well.
  constexpr Status WithCode(uint8_t code) const {
    Status coded = *this;
    coded.hostCode = code;
    return coded;
  }
  // The same failure, naming the check that fired.
  constexpr Status Because(const char* why) const {
    Status named = *this;
    named.reason = why;
    return named;
  }

  const char* text() const { return static_cast<const char*>(message); }
  const char16_t* wideText() const { return static_cast<const char16_t*>(message); }
};

// Keeps the first failure of a sequence of steps that all must run.
inline void KeepFirstFailure(Status& first, Status next) {
  if (!first.failed() && next.failed()) first = next;
}

// The host's number for a final Status: 0, its code, 11 for out of memory, else 1.
int ToHostCode(Status status);
