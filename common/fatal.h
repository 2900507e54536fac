// The end of a thread that found a broken internal invariant.
#pragma once
#include <cstddef>

constexpr size_t kFatalTextSize = 500;

// Builds the box text: the fixed first lines, then, for a non-null `text`, an
// "Internal error:" line and at most 400 characters of the text (a leading
// "Internal error", with or without ": ", is dropped as the box says it already).
void ComposeFatalText(const char* text, char (&out)[kFatalTextSize]);

// Shows the box (no owner, the plug-in's error caption) and ends the calling
// thread with exit code 10. Nothing is cleaned up; the plug-in stays loaded.
[[noreturn]] void FatalError(const char* text);
