// Turning items into framed pages for the page view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/page_view.h"
#include "render/page.h"

namespace pestrel {

// Replaces every occurrence of `pattern`, rescanning from the start after each replacement;
// does nothing when the replacement itself contains the pattern.
void ReplaceAll(std::u16string& text, std::u16string_view pattern, std::u16string_view replacement);
// Whether ReplaceAll of this pair gives the same result as one left-to-right pass over the
// text (no replacement can take part in a new occurrence); true for every one-character
// pattern whose replacement does not contain it.
bool ReplaceAllIsSinglePass(std::u16string_view pattern, std::u16string_view replacement);

// The content of a plain item's page, before its frame: masked when `antimat` is 1, escaped,
// and with the first line as the heading when `heading` is set.
std::u16string PlainItemContent(std::u16string_view text, int32_t antimat, bool heading);
// The content of an item's page, before its frame, as the renderers make it: an HTML item's
// markup as it stands, a plain item through PlainItemContent; masked when `antimat` is 1.
std::u16string ItemPageContent(std::u16string_view text, bool html, bool heading, int32_t antimat);
// A plain item (lines separated by "|"); an empty text shows LastPage again.
void RenderText(const TViewerSettings& settings, TPageState& page, IPageView& view,
                std::u16string_view text);
// HTML content, markup unchanged; an empty text shows LastPage again.
void RenderHtml(const TViewerSettings& settings, TPageState& page, IPageView& view,
                std::u16string_view text);

}  // namespace pestrel
