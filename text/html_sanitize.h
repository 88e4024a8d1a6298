// The one gate every HTML text passes on its way into the page widget: item pages, the
// information page, the program's own pages and pages fetched from the update server.
//
// The widget's rich-text layout is not made for hostile markup: its time roughly doubles
// with every nested table (22 levels freeze it for half a minute, 10 000 overflow its stack),
// grows with the square of inline nesting, of a run of characters without a break
// opportunity and of the items of one list, and every distinct font face costs a font
// lookup. So only the markup a page of a base uses is kept, nesting, the amount of markup and
// the length of what is written are bounded, long runs get break opportunities, and nothing
// that could make the widget fetch a file or an address gets through.
//
// What is kept: html and body (body with bgcolor and text: the night pages rely on them),
// paragraphs, line breaks, headings, div, center, blockquote, pre, lists, simple tables, hr,
// bold/italic/underline and similar inline styles, font, span; character references as they
// stand (except one of the character 0, which is dropped; a bare "&" becomes "&amp;"); the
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
// UTF-16 units written at most, end tags included (256 KiB): a "<" is written as four, a
// break opportunity added as one. The page ends before the text or tag that would pass it.
// Text costs the layout up to about 1 us a character (a script change after every letter;
// plain prose 0.15 us), so the page takes at most about 0.3 s.
inline constexpr size_t kSanitizeMaxOutput = size_t{1} << 18;
// A run of characters without a break opportunity (white space, a line's start) makes the
// layout's time grow with the square of the run: before it breaks a line anywhere, it
// measures the line up to the run's end (900 KiB of "a" took minutes). A run gets a break
// opportunity of its own, a zero-width space, once it is kSanitizeRunBreakAfter characters
// long (longer than any line the page area shows, so a long word still wraps as it did),
// then every kSanitizeRunBreakEvery characters. The page area leaves these characters out
// of what it copies.
inline constexpr char16_t kSanitizeRunBreak = u'\u200B';
inline constexpr size_t kSanitizeRunBreakAfter = 128;
inline constexpr size_t kSanitizeRunBreakEvery = 16;
// Combining marks kept in a row; later ones are dropped. Shaping a mark looks back over the
// marks before it: one letter with 1 MiB of accents took 28 s to lay out.
inline constexpr size_t kSanitizeMaxMarks = 16;
// Items kept per list (ul, ol); the later ones of the same list read as lines of their own.
// The layout marks every item of a list again for each item added to it: 16 384 items of
// one list take 10 s to load, in lists of 256 items 0.14 s.
inline constexpr int kSanitizeMaxListItems = 256;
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
