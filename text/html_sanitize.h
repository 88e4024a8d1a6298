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
#include <cstdint>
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
// counts kSanitizeTablePartCost. Measured on a page 360 pixels wide: a paragraph takes about
// 18 us to lay out, a table cell about 70 us, so 16 384 paragraphs take about 0.3 s and
// 4 096 cells about the same. Beyond the budget tags are flattened.
inline constexpr int kSanitizeMarkupBudget = 16384;
inline constexpr int kSanitizeTablePartCost = 4;
// Every table around a piece of a page doubles the time its layout takes (measured: 12 KB of
// text inside 8 nested tables, 1 s; inside 4, 53 ms). So what is written inside tables is
// weighed: a character as 1 and an element as kSanitizeElementWeight (table parts times
// kSanitizeTablePartCost), doubled for each table around it. Once the weight passes the
// budget, the tables open are closed there and the rest of the page is laid out without
// tables. A character takes about 0.55 us to lay out, so the budget is about 0.3 s.
inline constexpr uint64_t kSanitizeTableBudget = uint64_t{1} << 19;
inline constexpr uint64_t kSanitizeElementWeight = 32;
// Distinct font faces per page; each costs a font lookup of about half a millisecond.
inline constexpr int kSanitizeMaxFaces = 16;

std::u16string SanitizeHtml(std::u16string_view html);

}  // namespace pestrel
