#!/usr/bin/env python3
"""Writes the small crafted seeds under fuzz/corpus/<target>/. The sample bases built into
<build>/data/bases/ are added to the discovery corpus at run time (scripts/test.sh).

With --large FOLDER it writes instead the pages of 1 MiB that html_layout starts from in a
fuzz run (scripts/fuzz.sh), too large to keep in the repository: the kinds that once made
the layout take minutes."""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def cp(text):
    return text.encode("cp1251")


def header(base_id, name, options="", count=3):
    lines = [
        "id=" + base_id,
        "name=" + name,
        "descr=Короткое описание.",
        "items=анекдот,анекдота,анекдотов",
        "options=" + options,
        "Count=%d" % count,
        "date=12.02.2009",
    ]
    return cp("".join(line + "\r\n" for line in lines))


def record(head, body, body_size=None):
    packed = zlib.compress(body, 9)
    size = len(body) if body_size is None else body_size
    fixed = b"Psl\0" + struct.pack("<III", 32 + len(head) + len(packed), len(head), size)
    return fixed + b"\0" * 16 + head + packed


BODY = cp("Первый анекдот.|Вторая строка.\r\n\r\nТретий, с \"кавычками\" и <b>.\r\n")


def elf64(sections, segments, extra=0):
    """An ELF64 header with section headers at 64 and program headers after them."""
    shoff = 64
    phoff = shoff + 64 * len(sections)
    data_start = phoff + 56 * len(segments)
    head = bytearray(64)
    head[0:7] = b"\x7fELF\x02\x01\x01"
    struct.pack_into("<QQ", head, 0x20, phoff if segments else 0, shoff if sections else 0)
    struct.pack_into("<HHHHHH", head, 0x34, 64, 56, len(segments), 64, len(sections), 0)
    out = bytearray(head)
    for kind, offset, size in sections:
        entry = bytearray(64)
        struct.pack_into("<II", entry, 0, 1, kind)
        struct.pack_into("<QQ", entry, 0x18, offset, size)
        out += entry
    for offset, size in segments:
        entry = bytearray(56)
        struct.pack_into("<I", entry, 0, 1)
        struct.pack_into("<Q", entry, 0x08, offset)
        struct.pack_into("<Q", entry, 0x20, size)
        out += entry
    end = max([data_start] + [o + s for k, o, s in sections if k != 8] +
              [o + s for o, s in segments])
    out += b"\0" * (end - len(out) + extra)
    return bytes(out)


def elf32(sections):
    shoff = 52
    head = bytearray(52)
    head[0:7] = b"\x7fELF\x01\x01\x01"
    struct.pack_into("<I", head, 0x20, shoff)
    struct.pack_into("<HHHHHH", head, 0x28, 52, 32, 0, 40, len(sections), 0)
    out = bytearray(head)
    for kind, offset, size in sections:
        entry = bytearray(40)
        struct.pack_into("<II", entry, 0, 1, kind)
        struct.pack_into("<II", entry, 0x10, offset, size)
        out += entry
    end = max([len(out)] + [o + s for k, o, s in sections if k != 8])
    out += b"\0" * (end - len(out))
    return bytes(out)


def pe(sections, alignment, file_size):
    pe_offset = 128
    out = bytearray(max(file_size, pe_offset + 248 + 40 * len(sections)))
    out[0:2] = b"MZ"
    struct.pack_into("<H", out, 24, 64)
    struct.pack_into("<I", out, 60, pe_offset)
    out[pe_offset:pe_offset + 4] = b"PE\0\0"
    struct.pack_into("<H", out, pe_offset + 6, len(sections))
    struct.pack_into("<I", out, pe_offset + 60, alignment)
    for i, (pointer, size) in enumerate(sections):
        at = pe_offset + 248 + 40 * i
        struct.pack_into("<II", out, at + 16, size, pointer)
    return bytes(out)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


LARGE = 1 << 20


def large_seeds(folder):
    def utf16(text):
        return b"\1" + (text * (LARGE // 2 // len(text)))[:LARGE // 2].encode("utf-16-le")

    seeds = {
        "run_of_letters": b"\0" + b"a" * LARGE,
        "run_of_quotation_marks": b"\0" + cp("\u2039") * LARGE,
        "angle_brackets": b"\0" + b"<" * LARGE,
        "long_list": b"\0" + (b"<ul>" + b"<li>x" * LARGE)[:LARGE],
        "accents": utf16("a" + "\u0301" * 40),
        "script_after_every_letter": utf16("a\u044f"),
        "references": b"\0" + (b"&#769;&nbsp;&lt;" * LARGE)[:LARGE],
    }
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, "large_" + name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--large":
        large_seeds(sys.argv[2])
        return
    one = record(header("blob", "Анекдоты"), BODY)
    two = one + record(header("second", "Тосты", "noshuffle header"), cp("Тост|за нас\r\n"))
    write("discovery", "one_record", one)
    write("discovery", "two_records", two)
    write("discovery", "body_larger_than_its_size", record(header("blob", "x"), BODY, 10))
    write("discovery", "truncated", one[:-7])
    write("discovery", "header_only", record(header("blob", "x"), b"")[:32 + len(header("blob", "x"))])
    write("discovery", "html_obscene", record(header("blob", "Html", "html obscene"),
                                              cp("<p>Раз</p><br>два\r\n")))
    write("discovery", "elf_with_records", elf64([(1, 0x200, 0x100)], [(0, 0x300)]) + two * 8)

    write("image_end", "elf64", elf64([(1, 0x200, 0x100), (8, 0x300, 0x1000)], [(0, 0x280)]))
    write("image_end", "elf32", elf32([(1, 0x80, 0x40)]))
    write("image_end", "pe_aligned", pe([(0x400, 0x200), (0x600, 0x1F4)], 512, 0x800))
    write("image_end", "pe_no_alignment", pe([(0x400, 0x123)], 0, 0x600))

    for name, flag, file in (("embedded", 1, b"\0" * 40 + one), ("folder", 0, one)):
        offset = 40 if flag else 0
        sizes = struct.pack("<Biiii", flag, offset, len(one), len(header("blob", "Анекдоты")),
                            len(BODY))
        write("load_body", name, sizes + file)

    head = header("jokes", "Анекдоты", "HTML,Header") + cp("Count=99\r\nitems=игра\r\n")
    write("header", "count", bytes([5]) + b"COUNT" + head)
    write("header", "items", bytes([5]) + b"items" + head)
    write("header", "empty_key", bytes([0]) + head)

    page = cp("<html><body><h3 align=center>Заголовок</h3>Раз<br>Два &amp; "
              "&laquo;три&raquo;&nbsp;&nbsp;<P>четыре</p>&#169; a &<br>b</html></body>")
    write("html_text", "page_cp1251", b"\0" + page)
    write("html_text", "page_utf16", b"\1" + page.decode("cp1251").encode("utf-16-le"))
    write("html_text", "unclosed_tag", b"\0" + cp("текст <br"))

    rude = ("Ах ты сука! Хули ты тут? бляха и еще бляха, ебал, долбоёб и ДОЛБОЕБ, "
            "«бляха», пиздец|мудак хер нихера охерел гандон ублюдок")
    write("obscene", "words_cp1251", b"\0" + cp(rude))
    write("obscene", "words_utf16", b"\1" + rude.encode("utf-16-le"))

    lines = cp("Кукушка кукует\r\nку-ку и снова КУКУШКА\r\nёлка и елка\r\naaaaaaaaab")
    for name, mask in (("plain", "кукушка"), ("question", "ку?ушк*"), ("stars", "*a*a*a*b"),
                       ("yo", "ёлка")):
        m = cp(mask)
        write("matches_mask", name, bytes([len(m)]) + m + lines)

    night = cp("<html><body bgcolor=\"black\" text=#00FF00><h3 align=center>Тост</h3>"
               "<p>Раз<br>два &laquo;три&raquo;</p><ul><li>а<li>б</ul></html></body>")
    write("html_layout", "night_page", b"\0" + night)
    write("html_layout", "night_page_utf16", b"\1" + night.decode("cp1251").encode("utf-16-le"))
    write("html_layout", "nested_tables", b"\0" + b"<table border=1><tr><td>" * 12 + cp("дно"))
    write("html_layout", "table_cells", b"\0" + b"<table cellpadding=2><tr>" +
          b"<td colspan=2 bgcolor=#ccc>x<td width=50%>y" * 8 + b"</table>")
    write("html_layout", "hostile", b"\0" + cp("<script>x</script><style>p{}</style>"
                                                "<a href=file:///etc/passwd>ссылка</a>"
                                                "<img src=x><b><i>перекрёст</b></i><font face=a "
                                                "color=red size=+9>ф</font><!-- к"))
    write("html_layout", "inline_nesting", b"\0" + b"<b><font color=red>" * 40 + cp("текст"))

    item = cp("Первая строка|вторая <b>\"строка\"</b> & сука|третья")
    for mode in (0, 1, 2, 8, 8 | 2, 16, 16 | 2 | 1, 32):
        write("render", "mode_%02x" % mode, bytes([mode]) + item)
    write("render", "empty_text_keeps_last_page", bytes([32 | 1]))
    write("render", "replace_all", bytes([64]) + cp("<\n&lt;\na<b<<c"))
    write("render", "replace_all_rescan", bytes([64]) + cp("&amp;\n&\n&amp;amp;amp; и &amp;"))

    items = cp("header obscene\r\nПервый|анекдот\r\nВторой, сука\r\n\r\nКукушка|ку-ку\r\n")
    write("viewer", "steps_and_search", items + b"\0" + bytes([0, 0, 1, 1, 1]) +
          bytes([2 + 30]) + cp("ку?") + bytes([3, 3, 3, 16 + 4, 7, 6 + 20, 0, 8, 9]))
    write("viewer", "html_base", cp("HTML noshuffle\r\n<p>раз</p>\r\n<b>два</b>\r\n") + b"\0" +
          bytes([9, 0, 0, 0, 1, 4, 7]))
    write("viewer", "one_item", cp("\r\nодин\r\n") + b"\0" + bytes([0, 1, 3, 2 + 20]) + cp("од"))


if __name__ == "__main__":
    main()
