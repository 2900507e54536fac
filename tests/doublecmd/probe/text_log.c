/* Preloaded into the host under test: every text the host lays out for drawing
 * (labels, message boxes, list cells) is appended to the file named by
 * DC_TEXT_LOG, one text a record, so that a test can read what a window shows
 * without reading pixels. Records are separated by a line "\x1e" alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef struct _PangoLayout PangoLayout;
typedef void (*SetTextFn)(PangoLayout*, const char*, int);

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;

static void Record(const char* text, int length)
{
    const char* path = getenv("DC_TEXT_LOG");
    if (!path || !text) return;
    size_t n = length < 0 ? strlen(text) : (size_t)length;
    pthread_mutex_lock(&lock);
    FILE* f = fopen(path, "a");
    if (f) {
        fwrite(text, 1, n, f);
        fputs("\n\x1e\n", f);
        fclose(f);
    }
    pthread_mutex_unlock(&lock);
}

/* Plain texts (list cells, the host's own message boxes) and marked-up ones
 * (labels drawn by the toolkit). */
__attribute__((visibility("default"))) void pango_layout_set_text(PangoLayout* layout, const char* text, int length)
{
    static SetTextFn real;
    if (!real) real = (SetTextFn)dlsym(RTLD_NEXT, "pango_layout_set_text");
    Record(text, length);
    real(layout, text, length);
}

__attribute__((visibility("default"))) void pango_layout_set_markup(PangoLayout* layout, const char* markup, int length)
{
    static SetTextFn real;
    if (!real) real = (SetTextFn)dlsym(RTLD_NEXT, "pango_layout_set_markup");
    Record(markup, length);
    real(layout, markup, length);
}
