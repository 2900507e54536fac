/* A content plug-in that logs what the host asks and answers three columns of
 * fixed values (32-bit, 64-bit, text), so that the host's display of each can be
 * read back. The log goes to the file named by DC_PROBE_LOG. */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Each exported call appends a line to the log, and the value calls answer from constants without
   opening the file asked about. The field index links them: names, types and Value must agree on
   what 0, 1 and 2 stand for. */
#define EXPORT __attribute__((visibility("default")))

static void Log(const char* format, ...)
{
    /* The log is reopened for each line, so finished lines are already written out if the host
       ends abruptly. */
    const char* path = getenv("DC_PROBE_LOG");
    if (!path) return;
    FILE* f = fopen(path, "a");
    if (!f) return;
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

EXPORT int ContentGetDetectString(char* detect, int maxlen)
{
    Log("ContentGetDetectString maxlen=%d", maxlen);
    snprintf(detect, (size_t)maxlen, "EXT=\"PRB\"");
    return 0;
}

static const char* const names[] = {"n32", "n64", "str"};
static const int types[] = {1, 2, 8};

EXPORT int ContentGetSupportedField(int index, char* name, char* units, int maxlen)
{
    Log("ContentGetSupportedField index=%d maxlen=%d", index, maxlen);
    if (index < 0 || index >= 3) return 0;
    snprintf(name, (size_t)maxlen, "%s", names[index]);
    units[0] = 0;
    return types[index];
}

/* Returns the type code that types lists for the index, or -1 for an unknown one, leaving the
   buffer untouched. */
static int Value(int index, void* value, int maxlen)
{
    switch (index) {
    case 0: *(int32_t*)value = 123456; return 1;
    /* Needs more than 32 bits: cut to its low half it would read 705032704. */
    case 1: *(int64_t*)value = 5000000000LL; return 2;
    case 2: snprintf((char*)value, (size_t)maxlen, "probe text"); return 8;
    default: return -1;
    }
}

EXPORT int ContentGetValue(char* fileName, int index, int unit, void* value, int maxlen, int flags)
{
    Log("ContentGetValue file=[%s] index=%d unit=%d maxlen=%d flags=%d", fileName, index, unit, maxlen, flags);
    return Value(index, value, maxlen);
}

EXPORT int ContentGetValueW(uint16_t* fileName, int index, int unit, void* value, int maxlen, int flags)
{
    char name[1024];
    size_t n = 0;
    /* Non-ASCII units become '?', so a surrogate pair gives two; at most 1023 are copied, leaving
       room for the terminator. */
    for (; fileName[n] && n + 1 < sizeof name; ++n) name[n] = fileName[n] < 0x80 ? (char)fileName[n] : '?';
    name[n] = 0;
    Log("ContentGetValueW file=[%s] index=%d unit=%d maxlen=%d flags=%d", name, index, unit, maxlen, flags);
    return Value(index, value, maxlen);
}

EXPORT void ContentSetDefaultParams(void* params)
{
    const int32_t* p = (const int32_t*)params;
    /* The text starts at byte 12, after three 32-bit fields. */
    Log("ContentSetDefaultParams size=%d version=%d.%d ini=[%s]", p[0], p[2], p[1], (const char*)(p + 3));
}

EXPORT void ExtensionInitialize(void* info)
{
    Log("ExtensionInitialize (content) StructSize=%u", *(const uint32_t*)info);
}
