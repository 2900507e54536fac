/* A lister plug-in that stands between Double Commander and a real one: every
 * call is handed on to the library named by DC_PROBE_WLX and logged to
 * DC_PROBE_LOG (one line: the call, the file's last component, its answer), so
 * that a test sees which calls the host makes as the cursor moves. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef void* (*LoadFn)(void*, char*, int);
typedef int (*LoadNextFn)(void*, void*, char*, int);
typedef void (*CloseFn)(void*);
typedef void (*DetectFn)(char*, int);
typedef int (*SearchFn)(void*, char*, int);
typedef int (*CommandFn)(void*, int, int);

static void* Real(const char* name)
{
    static void* library;
    if (!library) {
        const char* path = getenv("DC_PROBE_WLX");
        library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : NULL;
        if (!library) return NULL;
    }
    return dlsym(library, name);
}

static void Log(const char* format, const char* file, long answer)
{
    const char* path = getenv("DC_PROBE_LOG");
    if (!path) return;
    FILE* log = fopen(path, "a");
    if (!log) return;
    const char* slash = file ? strrchr(file, '/') : NULL;
    fprintf(log, format, slash ? slash + 1 : (file ? file : ""), answer);
    fputc('\n', log);
    fclose(log);
}

EXPORT void* ListLoad(void* parent, char* file, int flags)
{
    LoadFn real = (LoadFn)Real("ListLoad");
    void* window = real ? real(parent, file, flags) : NULL;
    Log("ListLoad [%s] -> %ld", file, window != NULL);
    return window;
}

EXPORT int ListLoadNext(void* parent, void* window, char* file, int flags)
{
    LoadNextFn real = (LoadNextFn)Real("ListLoadNext");
    int answer = real ? real(parent, window, file, flags) : 1;
    Log("ListLoadNext [%s] -> %ld", file, answer);
    return answer;
}

EXPORT void ListCloseWindow(void* window)
{
    CloseFn real = (CloseFn)Real("ListCloseWindow");
    if (real) real(window);
    Log("ListCloseWindow%s%ld", "", 0);
}

EXPORT void ListGetDetectString(char* text, int size)
{
    DetectFn real = (DetectFn)Real("ListGetDetectString");
    if (real) real(text, size);
}

EXPORT int ListSearchText(void* window, char* text, int flags)
{
    SearchFn real = (SearchFn)Real("ListSearchText");
    int answer = real ? real(window, text, flags) : 1;
    Log("ListSearchText [%s] -> %ld", text, answer);
    return answer;
}

EXPORT int ListSendCommand(void* window, int command, int parameter)
{
    CommandFn real = (CommandFn)Real("ListSendCommand");
    int answer = real ? real(window, command, parameter) : 1;
    char what[32];
    snprintf(what, sizeof what, "%d %d", command, parameter);
    Log("ListSendCommand [%s] -> %ld", what, answer);
    return answer;
}
