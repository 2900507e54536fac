/* A packer plug-in that opens nothing real: it logs what the host hands to each
 * export, and serves a fixed listing that tells how the host reads the records
 * back (separators, times, attributes, names beyond ASCII). Built twice: with the
 * 8-bit entry points, and with PROBE_WIDE the UTF-16 ones (ReadHeaderExW).
 *
 * The log goes to the file named by DC_PROBE_LOG (appended, one line a fact). */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Logs the host's calls and answers its archive calls from a small fixed listing. Open hands out a
   Handle whose index walks the entries table: the header call describes the current entry and
   leaves the index alone, the process call moves it on, and both answer 10 past the end. Archive
   names containing msgbox or refuse make opening fail, the first after calling the message box
   that ExtensionInitialize stored. Packing and deleting only log and report success. Both builds
   share the records, the table and Open; they differ in how names are encoded. */
#define EXPORT __attribute__((visibility("default")))

/* The host's records, as it compiles them: Pascal packed records. */
#pragma pack(push, 1)
typedef struct {
    /* Untyped because the 8-bit entry point reads it as char text and the wide one as UTF-16
       units. */
    void* arcName;
    int32_t openMode;
    int32_t openResult;
    void* cmtBuf;
    int32_t cmtBufSize;
    int32_t cmtSize;
    int32_t cmtState;
} OpenRecord;

typedef struct {
    char arcName[260];
    char fileName[260];
    int32_t flags, packSize, unpSize, hostOs, fileCrc, fileTime, unpVer, method, fileAttr;
    char* cmtBuf;
    int32_t cmtBufSize, cmtSize, cmtState;
} HeaderRecord;

typedef struct {
    uint16_t arcName[1024];
    uint16_t fileName[1024];
    int32_t flags;
    /* Each size is split into a low and a high 32-bit half, where the 8-bit record has one signed
       field. */
    uint32_t packSize, packSizeHigh, unpSize, unpSizeHigh;
    int32_t hostOs, fileCrc, fileTime, unpVer, method, fileAttr;
    char* cmtBuf;
    int32_t cmtBufSize, cmtSize, cmtState;
    char reserved[1024];
} HeaderRecordW;

typedef int (*MessageBoxProc)(char* text, char* caption, long flags);
typedef struct {
    uint32_t structSize;
    char pluginDir[16384];
    char pluginConfDir[16384];
    void* inputBox;
    MessageBoxProc messageBox;
    void* dialogBoxLfm;
    void* dialogBoxLrs;
    void* dialogBoxLfmFile;
    void* sendDlgMsg;
    /* Grows with the pointer size: 4096 * 8 = 32768 bytes in a 64-bit build. */
    unsigned char reserved[4096 * sizeof(void*)];
} StartupRecord;
#pragma pack(pop)

/* These sizes hold for 8-byte pointers only, so a 32-bit build stops here. For this record: two
   pointers (16) and five 32-bit fields (20) make 36; without the packing, padding would make it
   longer. */
_Static_assert(sizeof(OpenRecord) == 36, "open record");
_Static_assert(sizeof(HeaderRecord) == 576, "header record");
/* Two names of 2048 bytes, then ten 32-bit fields: 4096 + 40 = 4136. A field lost or added before
   fileAttr shows up here even if the total still matched. */
_Static_assert(offsetof(HeaderRecordW, fileAttr) == 4136, "wide header FileAttr");
_Static_assert(sizeof(HeaderRecordW) == 5184, "wide header record");
_Static_assert(sizeof(StartupRecord) == 65588, "startup record");

/* Opens, appends and closes for every line, so a line is handed to the system before the host goes
   on and outlives a later crash of the host. Without DC_PROBE_LOG, or when the file can't be
   opened, the line is dropped silently. */
static void Log(const char* format, ...)
{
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

/* Bytes as text: printable ASCII as it stands, everything else as \xNN. */
static const char* Shown(const unsigned char* s, size_t n)
{
    /* One static buffer serves all calls, so a result holds only until the next call. */
    static char out[8192];
    size_t o = 0;
    /* Stops while an escape of four characters and the terminator still fit; longer input is cut,
       never split inside an escape. */
    for (size_t i = 0; i < n && o + 5 < sizeof out; ++i) {
        /* The backslash is escaped too, as \x5C, so that one in the input can't be mistaken for
           the start of an escape. */
        if (s[i] >= 0x20 && s[i] < 0x7F && s[i] != '\\') out[o++] = (char)s[i];
        else o += (size_t)snprintf(out + o, sizeof out - o, "\\x%02X", s[i]);
    }
    out[o] = 0;
    return out;
}
static const char* ShownZ(const char* s) { return s ? Shown((const unsigned char*)s, strlen(s)) : "(null)"; }

/* UTF-16 as the host passes it: ASCII as it stands, every other unit as \uNNNN. */
static const char* ShownW(const uint16_t* s)
{
    static char out[8192];
    if (!s) return "(null)";
    size_t o = 0;
    /* Here an escape takes six characters plus the terminator, hence the larger margin. */
    for (; *s && o + 7 < sizeof out; ++s) {
        if (*s >= 0x20 && *s < 0x7F && *s != '\\') out[o++] = (char)*s;
        else o += (size_t)snprintf(out + o, sizeof out - o, "\\u%04X", *s);
    }
    out[o] = 0;
    return out;
}

/* Walks a list of strings laid end to end and closed by an empty one: "a", "b", "" gives two
   lines. An empty list gives none, and a null one is logged as such. `wide` selects 16-bit units. */
static void LogList(const char* what, const unsigned char* list, int wide)
{
    if (!list) { Log("%s (null)", what); return; }
    if (wide) {
        const uint16_t* p = (const uint16_t*)list;
        while (*p) {
            Log("%s [%s]", what, ShownW(p));
            while (*p) ++p;
            /* Steps over the item's terminator; a zero unit right behind it ends the list. */
            ++p;
        }
    } else {
        const char* p = (const char*)list;
        while (*p) {
            Log("%s [%s]", what, ShownZ(p));
            p += strlen(p) + 1;
        }
    }
}

/* Null until ExtensionInitialize has run; Open checks it before calling. */
static MessageBoxProc hostMessageBox;

EXPORT void ExtensionInitialize(StartupRecord* info)
{
    Log("ExtensionInitialize StructSize=%u PluginDir=[%s]", info->structSize, ShownZ(info->pluginDir));
    Log("ExtensionInitialize PluginConfDir=[%s]", ShownZ(info->pluginConfDir));
    Log("ExtensionInitialize InputBox=%d MessageBox=%d DialogBoxLFM=%d DialogBoxLRS=%d "
        "DialogBoxLFMFile=%d SendDlgMsg=%d",
        info->inputBox != NULL, info->messageBox != NULL, info->dialogBoxLfm != NULL,
        info->dialogBoxLrs != NULL, info->dialogBoxLfmFile != NULL, info->sendDlgMsg != NULL);
    hostMessageBox = info->messageBox;
}

EXPORT void ExtensionFinalize(void* reserved)
{
    (void)reserved;
    Log("ExtensionFinalize");
}

EXPORT void PackSetDefaultParams(void* params)
{
    /* Read as plain 32-bit integers: the third is printed before the second, and the text begins
       at byte 12, right behind them. */
    const int32_t* p = (const int32_t*)params;
    Log("PackSetDefaultParams size=%d version=%d.%d ini=[%s]", p[0], p[2], p[1],
        ShownZ((const char*)(p + 3)));
}

/* ---- the listing ---- */

/* st_mode's file types */
#define S_IFREG 0100000
#define S_IFDIR 0040000

typedef struct {
    const char* name;   /* "/" separates, as the host's lists do */
    int32_t size;
    int32_t time;       /* Unix seconds */
    int32_t attr;       /* st_mode */
} Entry;

/* 2023-11-14 22:13:20 UTC and 2001-02-03 04:05:06 UTC */
#define T1 1700000000
#define T2 981173106

/* The order is the order the host sees. Each row tries something different: a directory before its
   file, an empty directory, a backslash inside a name, an attribute value without file type bits,
   a two-byte UTF-8 letter, and a file without write permission. */
static const Entry entries[] = {
    {"readme.txt", 1234, T1, S_IFREG | 0644},
    {"DIR", 0, T2, S_IFDIR | 0755},
    {"DIR/inner.bin", 5, T2, S_IFREG | 0644},
    {"EMPTY", 0, T2, S_IFDIR | 0700},
    {"WIN\\back.bin", 7, T1, S_IFREG | 0644},
    {"dosattr10", 0, T1, 0x10},
    {"caf\xC3\xA9.txt", 3, T1, S_IFREG | 0600},
    {"ro.bin", 9, T1, S_IFREG | 0444},
};
enum { kEntries = sizeof entries / sizeof entries[0] };

typedef struct {
    /* Index of the current entry in `entries`. */
    int next;
    int mode;
    int callsW;
    void* lastRecord;
} Handle;

static int NameHas(const char* name, const char* what) { return name && strstr(name, what) != NULL; }

/* Common to both builds; `nameForLog` is just the suffix of the logged function name, "" or "W".
   On success openResult keeps what the host put there. */
static void* Open(const char* nameForLog, const char* name, OpenRecord* data)
{
    Log("OpenArchive%s name=[%s] mode=%d OpenResult_in=%d CmtBuf=%p", nameForLog, ShownZ(name),
        data->openMode, data->openResult, data->cmtBuf);
    if (NameHas(name, "msgbox")) {
        if (hostMessageBox) {
            int answer = hostMessageBox("Probe message line 1\nline 2", "Probe error", 0x10);
            Log("MessageBox answered %d", answer);
        }
        data->openResult = 13;
        return NULL;
    }
    if (NameHas(name, "refuse")) {
        data->openResult = 13;
        return NULL;
    }
    /* Zeroed, so the listing starts at entry 0. CloseArchive frees it. */
    Handle* h = (Handle*)calloc(1, sizeof *h);
    h->mode = data->openMode;
    return h;
}

/* Bytes the host left in the record before the call: how far its clearing went. */
static void LogRecordState(const char* what, const unsigned char* record, size_t size, size_t beyond)
{
    /* Counts nonzero bytes in the record and, separately, in the `beyond` bytes right behind it,
       which must be readable as well. It has to run before the header is filled in, or it would
       count the probe's own data. */
    size_t nonzero = 0;
    for (size_t i = 0; i < size; ++i) nonzero += record[i] != 0;
    size_t nonzeroBeyond = 0;
    for (size_t i = size; i < size + beyond; ++i) nonzeroBeyond += record[i] != 0;
    Log("%s record=%p nonzero_within_%zu=%zu nonzero_in_next_%zu=%zu", what, (const void*)record, size,
        nonzero, beyond, nonzeroBeyond);
}

#ifndef PROBE_WIDE

static void FillTail(char* from, size_t n) { memset(from, 'Z', n); }

EXPORT void* OpenArchive(OpenRecord* data)
{
    return Open("", (const char*)data->arcName, data);
}

EXPORT int ReadHeader(void* handle, HeaderRecord* header)
{
    Handle* h = (Handle*)handle;
    LogRecordState("ReadHeader", (const unsigned char*)header, sizeof *header, 8);
    /* The index isn't advanced here, so reading twice without ProcessFile gives the same entry
       again. */
    if (h->next >= kEntries) return 10;
    const Entry* e = &entries[h->next];
    strcpy(header->fileName, e->name);
    header->packSize = header->unpSize = e->size;
    header->fileTime = e->time;
    header->fileAttr = e->attr;
    /* Mark the whole record, so the next call shows whether the host clears it. */
    size_t used = strlen(header->fileName) + 1;
    /* Starts behind the terminator, so the name still reads correctly: "readme.txt" uses 11 bytes
       and the other 249 become Z. */
    FillTail(header->fileName + used, sizeof header->fileName - used);
    /* Byte 0 stays as the host left it; a cleared record therefore still has an empty arcName. */
    FillTail(header->arcName + 1, sizeof header->arcName - 1);
    header->cmtState = 0x5A5A5A5A;
    return 0;
}

EXPORT int ProcessFile(void* handle, int operation, char* destPath, char* destName)
{
    Handle* h = (Handle*)handle;
    Log("ProcessFile op=%d DestPath=[%s] DestName=[%s]", operation, ShownZ(destPath), ShownZ(destName));
    if (h->next >= kEntries) return 10;
    /* Moves on before the outcome is known: a skipped entry, or one whose file can't be created,
       is passed over too. */
    const Entry* e = &entries[h->next++];
    if (operation == 2 && destName) {
        FILE* f = fopen(destName, "wb");
        if (!f) return 16;
        /* The content repeats the alphabet, so a check can compute it from the size: 5 bytes are
           "abcde", and the 1234 bytes of readme.txt end in "l" (1233 % 26 = 11). */
        for (int i = 0; i < e->size; ++i) fputc('a' + i % 26, f);
        fclose(f);
    }
    return 0;
}

EXPORT int PackFiles(char* packedFile, char* subPath, char* srcPath, char* addList, int flags)
{
    Log("PackFiles PackedFile=[%s] SubPath=[%s] SrcPath=[%s] Flags=%d", ShownZ(packedFile),
        ShownZ(subPath), ShownZ(srcPath), flags);
    /* Shows whether the host passes one and the same buffer for both arguments. */
    Log("PackFiles pointers PackedFile=%p SrcPath=%p same=%d", (void*)packedFile, (void*)srcPath,
        packedFile == srcPath);
    LogList("PackFiles item", (const unsigned char*)addList, 0);
    return 0;
}

EXPORT int DeleteFiles(char* packedFile, char* deleteList)
{
    Log("DeleteFiles PackedFile=[%s]", ShownZ(packedFile));
    LogList("DeleteFiles item", (const unsigned char*)deleteList, 0);
    return 0;
}

EXPORT void SetChangeVolProc(void* handle, void* proc) { Log("SetChangeVolProc %p %d", handle, proc != NULL); }
EXPORT void SetProcessDataProc(void* handle, void* proc) { Log("SetProcessDataProc %p %d", handle, proc != NULL); }

#else

/* Decodes one-byte and two-byte UTF-8 only, which is what the names in `entries` need: C3 A9
   becomes (3 << 6) | 0x29 = 0xE9. Bytes of longer sequences would come out as one unit each. At
   most room - 1 units are written, then the terminator. */
static void ToUtf16(uint16_t* out, size_t room, const char* utf8)
{
    size_t o = 0;
    const unsigned char* s = (const unsigned char*)utf8;
    while (*s && o + 1 < room) {
        uint32_t c = *s++;
        if (c >= 0xC0 && c < 0xE0 && *s) c = ((c & 0x1F) << 6) | (*s++ & 0x3F);
        out[o++] = (uint16_t)c;
    }
    out[o] = 0;
}

/* The reverse, up to 0x7FF: 0xE9 becomes C3 A9. Each higher unit turns into one "?", so a
   surrogate pair gives two. Null input gives an empty string. */
static void FromUtf16(char* out, size_t room, const uint16_t* s)
{
    size_t o = 0;
    /* Leaves space for a two-byte sequence and the terminator. */
    for (; s && *s && o + 3 < room; ++s) {
        if (*s < 0x80) out[o++] = (char)*s;
        else if (*s < 0x800) {
            out[o++] = (char)(0xC0 | (*s >> 6));
            out[o++] = (char)(0x80 | (*s & 0x3F));
        } else out[o++] = '?';
    }
    out[o] = 0;
}

EXPORT void* OpenArchiveW(OpenRecord* data)
{
    char name[4096];
    /* Converted so that Open can look for its trigger words in 8-bit text; the raw units are
       logged separately, since this conversion loses some. */
    FromUtf16(name, sizeof name, (const uint16_t*)data->arcName);
    Log("OpenArchiveW raw=[%s]", ShownW((const uint16_t*)data->arcName));
    return Open("W", name, data);
}

EXPORT int ReadHeaderExW(void* handle, HeaderRecordW* header)
{
    Handle* h = (Handle*)handle;
    LogRecordState("ReadHeaderExW", (const unsigned char*)header, sizeof *header, 8);
    if (h->next >= kEntries) return 10;
    const Entry* e = &entries[h->next];
    ToUtf16(header->fileName, 1024, e->name);
    header->packSize = header->unpSize = (uint32_t)e->size;
    header->fileTime = e->time;
    header->fileAttr = e->attr;
    /* Marks the end of the record rather than the names. With cmtState, a host that clears nothing
       would show at least 1024 + 4 nonzero bytes on the next call. */
    memset(header->reserved, 'Z', sizeof header->reserved);
    header->cmtState = 0x5A5A5A5A;
    return 0;
}

EXPORT int ProcessFileW(void* handle, int operation, uint16_t* destPath, uint16_t* destName)
{
    Handle* h = (Handle*)handle;
    Log("ProcessFileW op=%d DestPath=[%s]", operation, ShownW(destPath));
    Log("ProcessFileW DestName=[%s]", ShownW(destName));
    if (h->next >= kEntries) return 10;
    const Entry* e = &entries[h->next++];
    if (operation == 2 && destName) {
        char path[4096];
        FromUtf16(path, sizeof path, destName);
        FILE* f = fopen(path, "wb");
        if (!f) return 16;
        for (int i = 0; i < e->size; ++i) fputc('a' + i % 26, f);
        fclose(f);
    }
    return 0;
}

EXPORT int PackFilesW(uint16_t* packedFile, uint16_t* subPath, uint16_t* srcPath, uint16_t* addList, int flags)
{
    char packed[4096];
    /* Copied out because ShownW reuses its buffer and the log line below needs three texts at
       once. */
    snprintf(packed, sizeof packed, "%s", ShownW(packedFile));
    char sub[4096];
    snprintf(sub, sizeof sub, "%s", ShownW(subPath));
    Log("PackFilesW PackedFile=[%s] SubPath=[%s] SrcPath=[%s] Flags=%d", packed, sub, ShownW(srcPath), flags);
    LogList("PackFilesW item", (const unsigned char*)addList, 1);
    return 0;
}

EXPORT int DeleteFilesW(uint16_t* packedFile, uint16_t* deleteList)
{
    Log("DeleteFilesW PackedFile=[%s]", ShownW(packedFile));
    LogList("DeleteFilesW item", (const unsigned char*)deleteList, 1);
    return 0;
}

EXPORT void SetChangeVolProcW(void* handle, void* proc) { Log("SetChangeVolProcW %p %d", handle, proc != NULL); }
EXPORT void SetProcessDataProcW(void* handle, void* proc) { Log("SetProcessDataProcW %p %d", handle, proc != NULL); }

/* The host loads a Unicode-only packer only when these exist too; they refuse. */
EXPORT void* OpenArchive(OpenRecord* data) { Log("OpenArchive (8-bit) called"); data->openResult = 24; return NULL; }
/* Unlike OpenArchive above, this and ProcessFile leave no line in the log. */
EXPORT int ReadHeader(void* handle, HeaderRecord* header) { (void)handle; (void)header; return 24; }
EXPORT int ProcessFile(void* handle, int operation, char* destPath, char* destName)
{
    (void)handle; (void)operation; (void)destPath; (void)destName;
    return 24;
}

#endif

EXPORT int CloseArchive(void* handle)
{
    Log("CloseArchive");
    free(handle);
    return 0;
}

EXPORT int GetPackerCaps(void)
{
    Log("GetPackerCaps");
    return 1 | 2 | 4 | 8 | 16; /* new, modify, multiple, delete, options */
}

EXPORT void ConfigurePacker(void* parent, void* module)
{
    Log("ConfigurePacker parent=%p module=%p", parent, module);
}
