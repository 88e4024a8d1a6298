// The one gate every HTML text passes on its way into the page widget: item pages, the
// information page, the program's own pages and pages fetched from the update server.
//
// The widget's rich-text layout is not made for hostile markup: its time roughly doubles
// with every nested table (22 levels freeze it for half a minute, 10 000 overflow its stack),
// grows with the square of inline nesting, and every distinct font face costs a font lookup.
// So only the markup a page of a base uses is kept, nesting and the amount of markup are
// bounded, and nothing that could make the widget fetch a file or an address gets through.
//
// What is kept: html and body (body with bgcolor and text: the night pages rely on them),
// paragraphs, line breaks, headings, div, center, blockquote, pre, lists, simple tables, hr,
// bold/italic/underline and similar inline styles, font, span; entities as they stand; the
// attributes align, valign, color, bgcolor, text, size, face, border, cellpadding,
// cellspacing, colspan, rowspan and width with plain values. Everything else is dropped:
// scripts, styles, titles and similar raw-text elements with their content; comments and
// declarations; forms, frames, objects, images, links and unknown elements as tags, keeping
// their text. The result is well nested: every element kept is closed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pestrel {

// UTF-16 units of a page read at most (1 MiB); the rest of a longer page is dropped.
inline constexpr size_t kSanitizeMaxChars = size_t{1} << 20;
// Block and table elements nested at most; deeper ones are flattened into their text. Table
// rows and cells belong to their table's level, list items to their list's.
inline constexpr int kSanitizeMaxDepth = 8;
// Elements open at once, inline ones included.
inline constexpr int kSanitizeMaxOpen = 32;
// Elements kept per page, where each table part (table, caption, row group, row, cell)
// counts kSanitizeTablePartCost. Measured on the widget: 16 384 paragraphs lay out in about
// 0.3 s, 2 048 table cells in about 0.2 s. Beyond the budget tags are flattened.
inline constexpr int kSanitizeMarkupBudget = 16384;
inline constexpr int kSanitizeTablePartCost = 8;
// Distinct font faces per page; each costs a font lookup of about half a millisecond.
inline constexpr int kSanitizeMaxFaces = 16;

std::u16string SanitizeHtml(std::u16string_view html);

}  // namespace pestrel
