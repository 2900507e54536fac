// The names of the deliverable that this copy of the library is compiled into.
// Each deliverable's build defines them (see cmake/plugin.cmake).
#pragma once

#ifndef PLUGIN_ERROR_CAPTION
#error "PLUGIN_ERROR_CAPTION must name the plug-in's error caption"
#endif

// Caption of every error box of the plug-in ("Lumeck error", ...).
constexpr const char kErrorCaption[] = PLUGIN_ERROR_CAPTION;

// Text width of the deliverable: 1 for UTF-16 (Lumeck), 0 for ANSI text.
#ifndef COMMON_TEXT_WIDE
#define COMMON_TEXT_WIDE 0
#endif
