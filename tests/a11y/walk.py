"""The reader as a screen reader meets it: a walk through its windows over the accessibility
bus, by keyboard, checking names, roles and states, and what is announced when the page
changes. Run by run.sh, which sets up the virtual screen and the buses.

Usage: walk.py PESTREL_BINARY. Exit status 0 when every check held, 1 otherwise."""

import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

PROGRAM = sys.argv[1]
# Keysyms of the keys the walk presses.
KEYS = {
    "F1": 0xFFBE, "F3": 0xFFC0, "F7": 0xFFC4, "Escape": 0xFF1B, "Return": 0xFF0D,
    "Down": 0xFF54, "Right": 0xFF53, "Left": 0xFF51, "Tab": 0xFF09, "f": 0x66, "n": 0x6E,
}
MODIFIER_CODES = {"Control": 37, "Shift": 50}
# The page's place as the strip shows it, and as a screen reader is told it.
STRIP = re.compile(r"^(.+) · (\d+) / (\d+)")
SPOKEN = re.compile(r"^(.+), (\d+) из (\d+)")

failures = []
events = []
context = GLib.MainContext.default()


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def on_event(event):
    try:
        events.append({
            "type": event.type,
            "role": event.source.getRoleName(),
            "name": event.source.name,
            "detail1": event.detail1,
            "data": event.any_data,
            "description": event.source.description,
            "source": event.source,
        })
    except Exception:  # an object gone by the time its event is read
        pass


def pump(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def wait_for(condition, seconds=8.0):
    """Pumps the events until `condition()` holds or the time is up; its last value."""
    end = time.monotonic() + seconds
    while True:
        pump(0.05)
        try:
            value = condition()
        except Exception:
            value = None
        if value or time.monotonic() >= end:
            return value


def press(*keys):
    """Presses the keys together, modifiers first, and lets them go. A modifier is held by
    its key code (the virtual screen's standard keyboard): a key symbol is pressed and let go
    at once."""
    for modifier in keys[:-1]:
        pyatspi.Registry.generateKeyboardEvent(MODIFIER_CODES[modifier], None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(KEYS[keys[-1]], None, pyatspi.KEY_SYM)
    for modifier in reversed(keys[:-1]):
        pyatspi.Registry.generateKeyboardEvent(MODIFIER_CODES[modifier], None,
                                               pyatspi.KEY_RELEASE)
    pump(0.3)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "pestrel":
            return app
    return None


def states(node):
    return node.getState()


def showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def nodes(root):
    """Every object under `root`, depth first."""
    out = []
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        out.append(node)
        try:
            stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
        except Exception:
            pass
    return out


def window(title):
    """The showing top-level window of that title, the newest first."""
    app = application()
    if app is None:
        return None
    for i in reversed(range(app.childCount)):
        top = app.getChildAtIndex(i)
        if top is not None and top.name == title and showing(top):
            return top
    return None


def find(root, role, name=None, only_showing=True):
    for node in nodes(root):
        try:
            if node.getRoleName() != role:
                continue
            if name is not None and node.name != name:
                continue
            if only_showing and not showing(node):
                continue
            return node
        except Exception:
            continue
    return None


def find_all(root, role):
    return [n for n in nodes(root) if n.getRoleName() == role]


def key_binding(node):
    try:
        action = node.queryAction()
        return ";".join(action.getKeyBinding(i) for i in range(action.nActions))
    except NotImplementedError:
        return ""


def focus_events(role=None):
    return [e for e in events if e["type"] == "object:state-changed:focused" and e["detail1"] == 1
            and (role is None or e["role"] == role)]


def description_events():
    return [e for e in events if e["type"] == "object:property-change:accessible-description"]


def opened_menu(first):
    """The menu a key has just opened, by the focus its first entry took: popups are not
    children of the application on the bus, so a screen reader meets them by that focus."""
    for e in reversed(focus_events("menu item")):
        if e["name"] == first:
            return e["source"].parent
    return None


def entry(menu, name):
    for i in range(menu.childCount):
        item = menu.getChildAtIndex(i)
        if item is not None and item.name == name:
            return item
    return None


def click(node):
    """A click on the middle of the object: without a window manager, what makes a window
    the active one."""
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(box.x + box.width // 2, box.y + box.height // 2, "b1c")
    pump(0.3)


def check_buttons_named(top, where):
    unnamed = [b for b in find_all(top, "push button") if not b.name]
    check(not unnamed, f"{where}: every push button has a name ({len(unnamed)} without)")


def check_spoken_matches_strip(viewer, what):
    """The last description change came from the page, in words, at the strip's place."""
    told = description_events()
    if not check(bool(told), f"{what}: the page's description change is sent"):
        return None
    last = told[-1]
    check(last["name"] == "Текст записи", f"{what}: sent by the page view (from {last['name']!r})")
    spoken = SPOKEN.match(last["description"] or "")
    strip = None
    for label in find_all(viewer, "label"):
        strip = STRIP.match(label.name or "")
        if strip:
            break
    if check(bool(spoken) and bool(strip),
             f"{what}: the event carries the place ({last['description']!r}) and the strip shows one"):
        check(spoken.groups() == strip.groups(),
              f"{what}: told {spoken.groups()} where the strip shows {strip.groups()}")
        return int(spoken.group(2))
    return None


def main():
    for kind in ["object:property-change:accessible-description", "object:state-changed:focused",
                 "object:text-caret-moved"]:
        pyatspi.Registry.registerEventListener(on_event, kind)
    started = time.monotonic()
    reader = subprocess.Popen([PROGRAM])
    try:
        walk()
    finally:
        reader.kill()
        reader.wait()
    print(f"walk took {time.monotonic() - started:.1f} s")
    if failures:
        print(f"{len(failures)} check(s) failed:")
        for what in failures:
            print("  " + what)
        return 1
    return 0


def walk():
    main_window = wait_for(lambda: window("Пестрел"), 20)
    if not check(main_window is not None, "the main window appears on the accessibility bus"):
        return
    bases = wait_for(lambda: find(main_window, "list", "Базы"))
    check(bases is not None, "main: the list of bases is named \"Базы\"")
    check(wait_for(lambda: find(bases, "list item") and
                   states(find(bases, "list item")).contains(pyatspi.STATE_FOCUSED) or
                   any(states(n).contains(pyatspi.STATE_FOCUSED) for n in find_all(bases, "list item"))),
          "main: the focus is on the current row, not on the list")
    check(find(main_window, "image", "Пестрел") is not None, "main: the logo is named \"Пестрел\"")
    check(find(main_window, "label", "Пестрел") is not None, "main: the title is named \"Пестрел\"")
    check(find(main_window, "push button", "Закрыть окно", only_showing=False) is not None,
          "main: the header button is named \"Закрыть окно\"")
    check_buttons_named(main_window, "main")

    # The window becomes the active one as a window manager would make it.
    click(find(main_window, "label", "Спецвыпуск 23 февраля"))
    events.clear()
    press("Tab")
    check(wait_for(lambda: focus_events("push button")),
          "main: Tab takes the focus to a soft key")
    press("Tab")
    press("Tab")
    check(wait_for(lambda: focus_events("list item")), "main: Tab comes round to the list")

    # The main menu from its key: its first entry highlighted; its entries show their keys.
    events.clear()
    press("F1")
    menu = wait_for(lambda: opened_menu("О программе"))
    if check(menu is not None, "main menu: F1 opens it with the first entry highlighted"):
        leave = entry(menu, "Выход")
        check(leave is not None and "Ctrl+Q" in key_binding(leave),
              f"main menu: \"Выход\" carries its key ({key_binding(leave) if leave else None!r})")
    # Enter chooses the highlighted first entry: About.
    press("Return")
    about = wait_for(lambda: window("О программе"))
    if check(about is not None, "about: Enter on the first entry opens it"):
        check(find(about, "image", "Пестрел") is not None, "about: the logo is named \"Пестрел\"")
        check(find(about, "push button", "Закрыть окно") is not None,
              "about: the header button is named \"Закрыть окно\"")
        check(len(find_all(about, "push button")) == 2,
              f"about: two buttons, no hidden spare ({[b.name for b in find_all(about, 'push button')]})")
        check_buttons_named(about, "about")
        events.clear()
        press("Tab")
        press("Tab")
        reached = {e["name"] for e in focus_events("push button")}
        check({"Ok", "Закрыть окно"} <= reached, f"about: Tab reaches both buttons ({reached})")
        events.clear()
        press("Escape")
        check(wait_for(lambda: window("О программе") is None), "about: Escape closes it")
        check(wait_for(lambda: focus_events() and focus_events()[-1]["role"] == "list item"),
              "main: back from About, the focus ends on the current row, not on the list")

    # The toasts: third in the list.
    wait_for(lambda: focus_events("list item"), 2)
    events.clear()
    press("Down")
    press("Down")
    check(wait_for(lambda: any(e["name"] == "Тосты" for e in focus_events("list item"))),
          "main: Down moves the focus from row to row")
    press("Return")
    viewer = wait_for(lambda: next((w for w in [window("Пестрел")]
                                    if w is not None and find(w, "push button", "Далее")), None))
    if not check(viewer is not None, "viewer: Enter opens the toasts"):
        return
    page = find(viewer, "label", "Текст записи") or find(viewer, "text", "Текст записи")
    check(page is not None, "viewer: the page view is named \"Текст записи\"")
    check(page is not None and states(page).contains(pyatspi.STATE_FOCUSED),
          "viewer: the page view has the focus")
    check(page is not None and (page.description or "").startswith("Тосты, "),
          f"viewer: the first page is described ({page.description if page else None!r})")
    check(find(viewer, "push button", "Закрыть окно") is not None,
          "viewer: the header button is named \"Закрыть окно\"")
    check_buttons_named(viewer, "viewer")

    # A step by key, then by the soft key: each tells the new place where the strip shows it.
    events.clear()
    press("Right")
    wait_for(description_events)
    first = check_spoken_matches_strip(viewer, "step by the arrow")
    events.clear()
    find(viewer, "push button", "Далее").queryAction().doAction(0)
    wait_for(description_events)
    second = check_spoken_matches_strip(viewer, "step by \"Далее\"")
    if first is not None and second is not None:
        check(second != first, f"the place moved on ({first} then {second})")

    # Caret browsing: F7, then the arrows move the caret and leave the page where it is.
    events.clear()
    press("F7")
    press("Right")
    press("Right")
    pump(0.3)
    moved = [e for e in events if e["type"] == "object:text-caret-moved"]
    check(bool(moved), "caret: with F7 on, Right moves the caret in the page")
    check(not description_events(), "caret: with F7 on, Right does not step")
    press("F7")

    # The viewer's menu from its key, with night mode on.
    press("Control", "Shift", "n")
    events.clear()
    press("F1")
    menu = wait_for(lambda: opened_menu("Назад"))
    if check(menu is not None, "viewer menu: F1 opens it with the first entry highlighted"):
        # Qt 6.4's bridge drops the checkable state: the entries are check boxes instead.
        for name, checked in [("В избранное", False), ("Ночной режим", True),
                              ("ё = е в поиске", False), ("Продолжать с места", False)]:
            item = entry(menu, name)
            check(item is not None and (item.getRoleName() in ("check box", "check menu item") or
                                        states(item).contains(pyatspi.STATE_CHECKABLE)),
                  f"viewer menu: \"{name}\" reports that it can be checked "
                  f"({item.getRoleName() if item else None})")
            check(item is not None and states(item).contains(pyatspi.STATE_CHECKED) == checked,
                  f"viewer menu: \"{name}\" reports it is {'' if checked else 'not '}checked")
        for name, key in [("Найти", "Ctrl+F"), ("Найти далее", "F3"), ("В избранное", "Ctrl+D"),
                          ("Показ", "F5"), ("Закрыть", "Ctrl+W")]:
            item = entry(menu, name)
            binding = key_binding(item) if item else None
            check(binding is not None and key in binding,
                  f"viewer menu: \"{name}\" carries its key {key} ({binding!r})")
        press("Escape")
        pump(0.3)
    press("Control", "Shift", "n")

    # The search dialog: its field named by its prompt and described by the hint.
    press("Control", "f")
    search = wait_for(lambda: window("Поиск"))
    if check(search is not None, "search: Ctrl+F opens it"):
        field = find(search, "text")
        check(field is not None and field.name == "Что ищем?",
              f"search: the field is named by its prompt ({field.name if field else None!r})")
        check(field is not None and (field.description or "").startswith("Введите слово"),
              "search: the field is described by the hint")
        check_buttons_named(search, "search")
        events.clear()
        field.queryEditableText().setTextContents("выпьем")
        press("Return")
        check(wait_for(lambda: window("Поиск") is None), "search: Enter closes it")
        wait_for(description_events)
        check_spoken_matches_strip(viewer, "search hit")

    # The list of matches.
    press("Control", "Shift", "f")
    search = wait_for(lambda: window("Поиск"))
    if check(search is not None, "find all: Ctrl+Shift+F asks for the word"):
        events.clear()
        find(search, "text").queryEditableText().setTextContents("выпьем")
        press("Return")
        found = wait_for(lambda: window("Найдено"))
        if check(found is not None, "find all: the matches are listed"):
            matches = wait_for(lambda: find(found, "list"))
            check(matches is not None and re.match(r"^Найдено: \d+$", matches.name or ""),
                  f"matches: the list is named by the count ({matches.name if matches else None!r})")
            check(wait_for(lambda: focus_events() and focus_events()[-1]["role"] == "list item"),
                  "matches: the focus ends on the current row, not on the list")
            check_buttons_named(found, "matches")
            press("Escape")
            check(wait_for(lambda: window("Найдено") is None), "matches: Escape closes them")

    press("Escape")
    check(wait_for(lambda: find(window("Пестрел"), "list", "Базы")), "viewer: Escape closes it")


if __name__ == "__main__":
    sys.exit(main())
