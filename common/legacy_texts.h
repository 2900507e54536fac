// The numbered texts of internal errors, shown exactly as the plug-ins have
// always shown them: users quote them in reports. Each is written here once.
#pragma once

namespace legacy_text {
inline constexpr char kFileHandleOpen[] = "Error 2834 (fileHandle already opened)";
inline constexpr char kNulInName[] = "Error 932";
inline constexpr char kViewBuiltTwice[] = "Error 7984";
inline constexpr char kVirtualNameTooLong[] = "Error 807";
inline constexpr char kNotADirectory[] = "ERROR 675";
inline constexpr char kNotADirectoryNode[] = "Error 312";
inline constexpr char kDirectoryExists[] = "Error 313";
inline constexpr char kCreatedNameTwice[] = "ERROR 1091";
inline constexpr char kNoFormatChosen[] = "Error 2344";
inline constexpr char kPackTargetNotDirectory[] = "ERROR 968";
inline constexpr char kSearchRestarted[] = "ERROR G124";
inline constexpr char kStackCreatedTwice[] = "ERROR G01";
inline constexpr char kImageBelowDisk[] = "Error IT02 (Invalid disk format)";
inline constexpr char kNumberPrefixPastLimit[] = "Internal error GN39";
inline constexpr char kDecimalTooWide[] = "Error s091";
inline constexpr char kHexTooWide[] = "Error s092";
// Fatal: a broken invariant ends the thread with these.
inline constexpr char kTemplateNotAnalysed[] = "error 711";
inline constexpr char kTemplateNotAnalysedForFormat[] = "error 711b";
inline constexpr char kFormatLayoutImpossible[] = "error 612";
inline constexpr char kFormatImageBelowDisk[] = "error 614";
inline constexpr char kPatternsDoNotCompile[] = "CFG400";
inline constexpr char kRecordTooLarge[] = "CFG_SS01";
inline constexpr char kSettingsKeyTooLong[] = "CFG_KEY";
}  // namespace legacy_text
