/* Preloaded into the host under test: every text the host lays out for drawing
 * (labels, message boxes, list cells) is appended to the file named by
 * DC_TEXT_LOG, one text a record, so that a test can read what a window shows
 * without reading pixels. Records are separated by a line "\x1e" alone.
 * The GTK build lays its texts out through Pango, the Qt build draws them
 * through QPainter: both are caught here, and a build calls only its own. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdint.h>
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

/* Qt 5's QString: a pointer to its data header, which holds the length in
 * UTF-16 units and where the characters lie from the header. */
typedef struct {
    int ref;
    int size;
    unsigned alloc;
    long offset;
} QtArrayData;
typedef struct {
    const QtArrayData* d;
} QtString;

static void RecordQt(const QtString* s)
{
    if (!s || !s->d || s->d->size <= 0) return;
    const uint16_t* units = (const uint16_t*)((const char*)s->d + s->d->offset);
    size_t count = (size_t)s->d->size;
    char* utf8 = malloc(count * 3 + 1);
    if (!utf8) return;
    size_t n = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            utf8[n++] = (char)c;
        } else if (c < 0x800) {
            utf8[n++] = (char)(0xC0 | c >> 6);
            utf8[n++] = (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8[n++] = (char)(0xE0 | c >> 12);
            utf8[n++] = (char)(0x80 | (c >> 6 & 0x3F));
            utf8[n++] = (char)(0x80 | (c & 0x3F));
        } else {
            utf8[n++] = (char)(0xF0 | c >> 18);
            utf8[n++] = (char)(0x80 | (c >> 12 & 0x3F));
            utf8[n++] = (char)(0x80 | (c >> 6 & 0x3F));
            utf8[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    Record(utf8, (int)n);
    free(utf8);
}

/* The QPainter::drawText overloads that the widgets and the LCL's Qt binding
 * call (the first argument is the painter). Their real versions are found by
 * their C++ names. */
#define QT_NEXT(type, name) \
    static type real; \
    if (!real) real = (type)dlsym(RTLD_NEXT, name)

typedef void (*DrawAtFn)(void*, const void*, const QtString*);
__attribute__((visibility("default"))) void _ZN8QPainter8drawTextERK7QPointFRK7QString(void* painter, const void* at,
                                                                                           const QtString* text)
{
    QT_NEXT(DrawAtFn, "_ZN8QPainter8drawTextERK7QPointFRK7QString");
    RecordQt(text);
    real(painter, at, text);
}

typedef void (*DrawAtFlagsFn)(void*, const void*, const QtString*, int, int);
__attribute__((visibility("default"))) void _ZN8QPainter8drawTextERK7QPointFRK7QStringii(void* painter, const void* at,
                                                                                             const QtString* text,
                                                                                             int flags, int padding)
{
    QT_NEXT(DrawAtFlagsFn, "_ZN8QPainter8drawTextERK7QPointFRK7QStringii");
    RecordQt(text);
    real(painter, at, text, flags, padding);
}

typedef void (*DrawInFn)(void*, const void*, int, const QtString*, void*);
__attribute__((visibility("default"))) void _ZN8QPainter8drawTextERK6QRectFiRK7QStringPS0_(void* painter, const void* rect,
                                                                                               int flags, const QtString* text,
                                                                                               void* bounds)
{
    QT_NEXT(DrawInFn, "_ZN8QPainter8drawTextERK6QRectFiRK7QStringPS0_");
    RecordQt(text);
    real(painter, rect, flags, text, bounds);
}

__attribute__((visibility("default"))) void _ZN8QPainter8drawTextERK5QRectiRK7QStringPS0_(void* painter, const void* rect,
                                                                                              int flags, const QtString* text,
                                                                                              void* bounds)
{
    QT_NEXT(DrawInFn, "_ZN8QPainter8drawTextERK5QRectiRK7QStringPS0_");
    RecordQt(text);
    real(painter, rect, flags, text, bounds);
}

typedef void (*DrawOptionFn)(void*, const void*, const QtString*, const void*);
__attribute__((visibility("default"))) void _ZN8QPainter8drawTextERK6QRectFRK7QStringRK11QTextOption(void* painter,
                                                                                                        const void* rect,
                                                                                                        const QtString* text,
                                                                                                        const void* option)
{
    QT_NEXT(DrawOptionFn, "_ZN8QPainter8drawTextERK6QRectFRK7QStringRK11QTextOption");
    RecordQt(text);
    real(painter, rect, text, option);
}

/* A message box's text: Qt draws it through a text document of its own, out
 * of reach above, so it is taken where the host sets it. */
typedef void (*SetBoxTextFn)(void*, const QtString*);
__attribute__((visibility("default"))) void _ZN11QMessageBox7setTextERK7QString(void* box, const QtString* text)
{
    QT_NEXT(SetBoxTextFn, "_ZN11QMessageBox7setTextERK7QString");
    RecordQt(text);
    real(box, text);
}
