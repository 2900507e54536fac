// The viewer's widget on Linux, inside Double Commander's GTK2 window: the
// host hands over a GtkFixed, which our box is added to; the host then moves
// and sizes the box, and destroys it (or has ListCloseWindow do it). The box holds a text view in
// a scrolled window for a listing, or a drawing area that paints a screen from
// one bitmap on a plain canvas. Keys the text view does not take go on to the
// host's window as GTK passes them up.
#include <gtk/gtk.h>

#include "common/heap.h"
#include "vidok_wlx/lister.h"
#include "vidok_wlx/screen.h"
#include "vidok_wlx/viewer_window.h"

namespace vidok {
namespace {

constexpr char kStateKey[] = "vidok-viewer";
constexpr char kListingFont[] = "Monospace 10";

struct ViewerState {
  Document document;
  ListerSearch search;
  RgbImage picture;  // the screen at its own size; cairo enlarges it
  bool pictureMade = false;
  int showFlags = 0;
  GtkWidget* box = nullptr;       // ours: the widget the host holds
  GtkWidget* content = nullptr;   // the scrolled window or the drawing area
  GtkWidget* textView = nullptr;  // in the scrolled window
};

ViewerState* StateOf(WlxWindow window) {
  if (window == nullptr || !GTK_IS_WIDGET(window)) return nullptr;
  return static_cast<ViewerState*>(g_object_get_data(G_OBJECT(window), kStateKey));
}

double Channel(uint32_t rgb, int shift) { return ((rgb >> shift) & 0xFF) / 255.0; }

// ---- the screen ----

gboolean OnExpose(GtkWidget* canvas, GdkEventExpose*, gpointer data) {
  auto* state = static_cast<ViewerState*>(data);
  GtkAllocation area;
  gtk_widget_get_allocation(canvas, &area);
  Placement place = PlaceScreen(area.width, area.height, state->showFlags);
  cairo_t* cairo = gdk_cairo_create(gtk_widget_get_window(canvas));
  cairo_set_source_rgb(cairo, Channel(kCanvasColour, 16), Channel(kCanvasColour, 8), Channel(kCanvasColour, 0));
  cairo_paint(cairo);
  if (state->pictureMade) {
    // Cairo's RGB24 is the picture's own 0x00RRGGBB in native order: no copy.
    // Enlarged by whole steps with the nearest pixel, each pixel becomes a
    // square of the factor's side.
    int width = static_cast<int>(state->picture.Width()), height = static_cast<int>(state->picture.Height());
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(state->picture.Pixels())), CAIRO_FORMAT_RGB24,
        width, height, width * 4);
    cairo_translate(cairo, place.left, place.top);
    cairo_scale(cairo, place.factor, place.factor);
    cairo_set_source_surface(cairo, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cairo), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cairo, 0, 0, width, height);
    cairo_fill(cairo);
    cairo_surface_destroy(surface);
  }
  cairo_destroy(cairo);
  return TRUE;
}

GtkWidget* MakeCanvas(ViewerState* state) {
  GtkWidget* canvas = gtk_drawing_area_new();
  // It takes the keys as the text view does; the host gets those it passes up.
  gtk_widget_set_can_focus(canvas, TRUE);
  g_signal_connect(canvas, "expose-event", G_CALLBACK(OnExpose), state);
  return canvas;
}

// ---- the listing ----

GtkWidget* MakeListing(ViewerState* state) {
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_NONE);
  PangoFontDescription* font = pango_font_description_from_string(kListingFont);
  gtk_widget_modify_font(view, font);
  pango_font_description_free(font);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  // The listing is ASCII, so it is UTF-8 as it stands.
  gtk_text_buffer_set_text(buffer, state->document.Text(), static_cast<gint>(state->document.TextLength()));
  GtkTextIter start;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_place_cursor(buffer, &start);
  gtk_container_add(GTK_CONTAINER(scroller), view);
  state->textView = view;
  return scroller;
}

GtkTextBuffer* Buffer(ViewerState* state) { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(state->textView)); }

void Select(ViewerState* state, size_t start, size_t end) {
  GtkTextBuffer* buffer = Buffer(state);
  GtkTextIter from, to;
  gtk_text_buffer_get_iter_at_offset(buffer, &from, static_cast<gint>(start));
  gtk_text_buffer_get_iter_at_offset(buffer, &to, static_cast<gint>(end));
  gtk_text_buffer_select_range(buffer, &from, &to);
}

// ---- the clipboard ----

int Copy(ViewerState* state) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  if (state->document.Kind() == FileKind::Screen) {
    if (!state->pictureMade) return LISTPLUGIN_ERROR;
    const RgbImage& picture = state->picture;
    int width = static_cast<int>(picture.Width()), height = static_cast<int>(picture.Height());
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    if (pixbuf == nullptr) return LISTPLUGIN_ERROR;
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = picture.Pixels() + static_cast<size_t>(y) * picture.Width();
      guchar* out = pixels + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x, out += 3) {
        out[0] = static_cast<guchar>(row[x] >> 16);
        out[1] = static_cast<guchar>(row[x] >> 8);
        out[2] = static_cast<guchar>(row[x]);
      }
    }
    gtk_clipboard_set_image(clipboard, pixbuf);
    g_object_unref(pixbuf);
    return LISTPLUGIN_OK;
  }
  GtkTextIter from, to;
  gtk_text_buffer_get_selection_bounds(Buffer(state), &from, &to);
  TextRange range = CopyRange(static_cast<size_t>(gtk_text_iter_get_offset(&from)),
                              static_cast<size_t>(gtk_text_iter_get_offset(&to)), state->document.TextLength());
  gtk_clipboard_set_text(clipboard, state->document.Text() + range.start, static_cast<gint>(range.end - range.start));
  return LISTPLUGIN_OK;
}

// ---- the box ----

// Replaces the box's content with the state's document.
void Present(ViewerState* state) {
  state->search.Reset();
  state->pictureMade = state->document.Kind() == FileKind::Screen &&
                       state->picture.Make(state->document.Indices(), 1).ok();
  if (state->content != nullptr) gtk_widget_destroy(state->content);
  state->textView = nullptr;
  state->content = state->document.Kind() == FileKind::Program ? MakeListing(state) : MakeCanvas(state);
  gtk_box_pack_start(GTK_BOX(state->box), state->content, TRUE, TRUE, 0);
  gtk_widget_show_all(state->content);
}

// The widget that takes the keys: the text view, or the drawing area.
GtkWidget* FocusTarget(ViewerState* state) {
  return state->textView != nullptr ? state->textView : state->content;
}

// The host gives the focus to the box it holds; what it shows takes it.
void OnGrabFocus(GtkWidget*, gpointer data) {
  auto* state = static_cast<ViewerState*>(data);
  if (state->content != nullptr) gtk_widget_grab_focus(FocusTarget(state));
}

void OnDestroy(GtkWidget* box, gpointer data) {
  g_object_set_data(G_OBJECT(box), kStateKey, nullptr);
  Delete(static_cast<ViewerState*>(data));
}

}  // namespace

LineEnds WindowLineEnds() { return LineEnds::Lf; }

WlxWindow OpenViewerWindow(WlxWindow parent, Document& document, int showFlags) {
  if (parent == nullptr || !GTK_IS_CONTAINER(parent)) return nullptr;
  ViewerState* state = New<ViewerState>();
  if (state == nullptr) return nullptr;
  state->document.Swap(document);
  state->showFlags = showFlags;
  state->box = gtk_vbox_new(FALSE, 0);
  g_object_set_data(G_OBJECT(state->box), kStateKey, state);
  g_signal_connect(state->box, "destroy", G_CALLBACK(OnDestroy), state);
  g_signal_connect(state->box, "grab-focus", G_CALLBACK(OnGrabFocus), state);
  Present(state);
  gtk_container_add(GTK_CONTAINER(parent), state->box);
  gtk_widget_show(state->box);
  return state->box;
}

bool ShowInViewerWindow(WlxWindow window, Document& document, int showFlags) {
  ViewerState* state = StateOf(window);
  if (state == nullptr) return false;
  // The keys stay with the viewer when it had them.
  bool hadFocus = state->content != nullptr && gtk_widget_has_focus(FocusTarget(state));
  state->document.Swap(document);
  state->showFlags = showFlags;
  Present(state);
  if (hadFocus) gtk_widget_grab_focus(FocusTarget(state));
  return true;
}

void CloseViewerWindow(WlxWindow window) {
  if (StateOf(window) != nullptr) gtk_widget_destroy(GTK_WIDGET(window));
}

int SearchViewerWindow(WlxWindow window, const char* needle, size_t needleLength, int searchParameter) {
  ViewerState* state = StateOf(window);
  if (state == nullptr || state->textView == nullptr) return LISTPLUGIN_ERROR;
  size_t at = 0;
  if (!state->search.Find(state->document.Text(), state->document.TextLength(), needle, needleLength,
                          searchParameter, &at))
    return LISTPLUGIN_ERROR;
  Select(state, at, at + needleLength);
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(state->textView), gtk_text_buffer_get_insert(Buffer(state)), 0.1,
                               FALSE, 0, 0);
  return LISTPLUGIN_OK;
}

int CommandViewerWindow(WlxWindow window, int command, int parameter) {
  ViewerState* state = StateOf(window);
  if (state == nullptr) return LISTPLUGIN_ERROR;
  switch (command) {
    case lc_copy:
      return Copy(state);
    case lc_selectall:
      if (state->textView == nullptr) return LISTPLUGIN_ERROR;
      Select(state, 0, state->document.TextLength());
      return LISTPLUGIN_OK;
    case lc_newparams:
      state->showFlags = parameter;
      gtk_widget_queue_draw(state->content);
      return LISTPLUGIN_OK;
    case lc_setpercent: {
      if (state->textView == nullptr || parameter < 0 || parameter > 100) return LISTPLUGIN_ERROR;
      GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(state->content));
      double lower = gtk_adjustment_get_lower(scroll);
      double last = gtk_adjustment_get_upper(scroll) - gtk_adjustment_get_page_size(scroll);
      gtk_adjustment_set_value(scroll, lower + (last - lower) * parameter / 100);
      return LISTPLUGIN_OK;
    }
    default:
      return LISTPLUGIN_ERROR;
  }
}

}  // namespace vidok
