// Our declarations of the host's content-plug-in (WDX) constants and exports.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define WDX_API __stdcall
#else
#define WDX_API
#endif

// Field types (results of ContentGetSupportedField, and of ContentGetValue when
// a value was written).
enum : int {
  ft_nomorefields = 0,
  ft_numeric_32 = 1,
  ft_numeric_64 = 2,
  ft_numeric_floating = 3,
  ft_date = 4,
  ft_time = 5,
  ft_boolean = 6,
  ft_multiplechoice = 7,
  ft_string = 8,
  ft_fulltext = 9,
  ft_datetime = 10,
  ft_stringw = 11,
};

// Results of ContentGetValue when no value was written.
enum : int {
  ft_nosuchfield = -1,
  ft_fileerror = -2,
  ft_fieldempty = -3,
  ft_ondemand = -4,
  ft_notsupported = -5,
  ft_setcancel = -6,
  ft_delayed = 0,
};

// Flags of ContentGetValue.
enum : int { CONTENT_DELAYIFSLOW = 1, CONTENT_PASSTHROUGH = 2 };

using tContentGetDetectString = int(WDX_API*)(char* DetectString, int maxlen);
using tContentGetSupportedField = int(WDX_API*)(int FieldIndex, char* FieldName, char* Units,
                                                int maxlen);
using tContentGetValue = int(WDX_API*)(char* FileName, int FieldIndex, int UnitIndex,
                                       void* FieldValue, int maxlen, int flags);
using tContentGetValueW = int(WDX_API*)(char16_t* FileName, int FieldIndex, int UnitIndex,
                                        void* FieldValue, int maxlen, int flags);
