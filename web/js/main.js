// The reader's screens: the list of bases, the viewer with its menu, the search, the list of
// matches, the show. Every rule runs in the core (core.js); this file draws what the core
// gives and hands it what the user does.
// The core is imported once the first screen is drawn (see boot), not before it.
import { drawPage } from './page.js';

const $ = (id) => document.getElementById(id);

const kSizeNames = ['Самый мелкий', 'Мелкий', 'Средний', 'Крупный', 'Самый крупный'];
const kFilterNames = ['Выключен', 'Звездочки', 'Исключить'];
// A swipe: this far sideways, and more sideways than up or down.
const kSwipePixels = 60;
const kShowTickMs = 200;

let core = null;
let reader = null;
let pageSerial = -1;
let lastRowOpened = -1;
let show = null;
let messagesShowing = Promise.resolve();

// --- Messages ---------------------------------------------------------------------------

// Shows the core's message boxes one after another; resolves when the last is closed.
function showMessages() {
  const list = reader.takeMessages();
  for (const message of list) {
    messagesShowing = messagesShowing.then(() => showMessage(message));
  }
  return messagesShowing;
}

function showMessage({ text, detail, icon }) {
  const dialog = $('message');
  const returnFocus = document.activeElement;
  $('message-text').textContent = text;
  $('message-detail').textContent = detail;
  dialog.dataset.icon = icon;
  dialog.setAttribute('role', icon === 'information' ? 'dialog' : 'alertdialog');
  return new Promise((resolve) => {
    dialog.addEventListener('close', () => {
      if (returnFocus && returnFocus.isConnected) returnFocus.focus();
      resolve();
    }, { once: true });
    dialog.showModal();
    $('message-ok').focus();
  });
}

// --- The list of bases -------------------------------------------------------------------

// The look of the night mode the core keeps; remembered beside it too, so that the first
// screen of the next visit comes up dark at once, before the core has read its settings.
const kNightLook = 'pestrel-night';

function applyNight(night) {
  document.documentElement.toggleAttribute('data-night', night);
  document.querySelector('meta[name="theme-color"]').content = night ? '#2b2b2b' : '#7a2e1d';
  try {
    if (night) localStorage.setItem(kNightLook, '1');
    else localStorage.removeItem(kNightLook);
  } catch {}
}

function lastNightLook() {
  try {
    return localStorage.getItem(kNightLook) !== null;
  } catch {
    return false;
  }
}

// Rows clicked while the core was still loading: opened (by name) once it is there.
let waitingRow = null;

function renderList(focusRow = -1, rows = reader.rows()) {
  const list = $('bases');
  list.replaceChildren(...rows.map((row, index) => {
    const item = document.createElement('li');
    const open = document.createElement('button');
    open.type = 'button';
    open.className = 'base';
    open.dataset.row = index;
    const name = document.createElement('span');
    name.className = 'base-name';
    name.textContent = row.name;
    const info = document.createElement('span');
    info.className = 'base-info';
    info.textContent = row.favourites ? '' : row.info;
    open.append(name, info);
    open.addEventListener('click', () => (reader ? openRow(index) : (waitingRow = row.name)));
    item.append(open);
    if (row.own) {
      const removeKey = document.createElement('button');
      removeKey.type = 'button';
      removeKey.className = 'remove';
      removeKey.textContent = '✕';
      removeKey.setAttribute('aria-label', `Убрать «${row.name}» из списка`);
      removeKey.title = 'Убрать из списка';
      removeKey.addEventListener('click', () => removeOwn(row.path));
      item.append(removeKey);
    }
    return item;
  }));
  $('loading').hidden = true;
  if (reader) applyNight(reader.viewerState().night);
  const focus = list.querySelector(`[data-row="${focusRow}"]`);
  if (focus) focus.focus();
}

async function findBases() {
  reader.findBases(Date.now());
  renderList();
  await showMessages();
}

async function removeOwn(path) {
  await core.removeOwnBase(path);
  await findBases();
  const first = $('bases').querySelector('.base');
  if (first) first.focus();
}

async function addFiles(files) {
  if (!files.length) return;
  const row = await core.addFiles(Array.from(files));
  renderList(row);
  await showMessages();
}

// --- The viewer --------------------------------------------------------------------------

async function openRow(row) {
  lastRowOpened = row;
  const loaded = reader.open(row);
  if (!loaded) {
    // The reason is told, and the list stays: nothing of a base that failed is shown.
    reader.closeBase();
    await showMessages();
    return;
  }
  pageSerial = -1;
  $('library').hidden = true;
  $('viewer').hidden = false;
  refresh();
  $('page').focus();
  await showMessages();
}

async function closeBase() {
  if (show) endShow();
  closeMenu();
  reader.closeBase();
  await core.keepWritten();
  $('viewer').hidden = true;
  $('library').hidden = false;
  renderList(lastRowOpened);
}

// Draws whatever the last command changed: the page, the strip, the keys' marks.
function refresh() {
  const state = reader.viewerState();
  applyNight(state.night);
  if (reader.pageSerial() !== pageSerial) {
    pageSerial = reader.pageSerial();
    drawPage($('page'), reader.pageHtml());
    $('page-scroll').style.backgroundColor = $('page').style.backgroundColor;
    $('page-scroll').scrollTop = 0;
    if (show) drawPage($('show-page'), reader.pageHtml());
  }
  $('page').dataset.size = String(Math.min(4, Math.max(0, state.zoom)));
  $('strip').textContent = state.strip;
  const favourite = $('favourite-key');
  favourite.disabled = !state.favouriteOffered;
  favourite.setAttribute('aria-pressed', String(state.favourite));
  favourite.textContent = state.favourite ? '★' : '☆';
  $('previous-key').hidden = !state.stepping;
  $('next-key').hidden = !state.stepping;
  if (!$('menu').hidden) buildMenu(state);
  return state;
}

async function command(run, { keep = false } = {}) {
  if (!reader.isOpen()) return;
  run();
  refresh();
  if (keep) await core.keepWritten();
  await showMessages();
}

const next = () => command(() => reader.next());
const previous = () => command(() => reader.previous());

function setTextSize(step) {
  if (step >= 0) command(() => reader.selectTextSize(step));
}

async function copyPage() {
  const text = reader.copyPageText();
  // As on the desktop, a clipboard that refuses is not reported.
  try {
    await navigator.clipboard.writeText(text);
  } catch {}
}

// --- The menu ----------------------------------------------------------------------------

function menuEntry(label, action, { role = 'menuitem', checked, disabled = false, shortcut } = {}) {
  const entry = document.createElement('button');
  entry.type = 'button';
  entry.className = 'menu-item';
  entry.setAttribute('role', role);
  if (checked !== undefined) entry.setAttribute('aria-checked', String(checked));
  if (shortcut) entry.setAttribute('aria-keyshortcuts', shortcut);
  entry.disabled = disabled;
  const mark = document.createElement('span');
  mark.className = 'mark';
  mark.setAttribute('aria-hidden', 'true');
  mark.textContent = checked ? (role === 'menuitemradio' ? '●' : '✓') : '';
  const text = document.createElement('span');
  text.textContent = label;
  entry.append(mark, text);
  entry.addEventListener('click', () => {
    closeMenu({ focusKey: true });
    action();
  });
  return entry;
}

function menuGroup(label, entries) {
  const group = document.createElement('div');
  group.className = 'menu-group';
  group.setAttribute('role', 'group');
  group.setAttribute('aria-label', label);
  const title = document.createElement('p');
  title.className = 'menu-group-title';
  title.setAttribute('aria-hidden', 'true');
  title.textContent = label;
  group.append(title, ...entries);
  return group;
}

function separator() {
  const line = document.createElement('hr');
  line.className = 'menu-separator';
  line.setAttribute('role', 'separator');
  return line;
}

function buildMenu(state = reader.viewerState()) {
  const menu = $('menu');
  const focusedLabel = menu.contains(document.activeElement) ? document.activeElement.textContent : null;
  const entries = [];
  if (state.stepping) entries.push(menuEntry('Назад', previous, { shortcut: 'ArrowLeft' }), separator());
  entries.push(
    menuEntry('В избранное', () => command(() => reader.toggleFavourite(), { keep: true }),
      { role: 'menuitemcheckbox', checked: state.favourite, disabled: !state.favouriteOffered, shortcut: 'Control+D' }),
    menuEntry('Ночной режим', () => command(() => reader.setNightMode(!state.night)),
      { role: 'menuitemcheckbox', checked: state.night, shortcut: 'Control+Shift+N' }),
    menuGroup('Размер шрифта', kSizeNames.map((name, step) =>
      menuEntry(name, () => setTextSize(step), { role: 'menuitemradio', checked: state.textSize === step }))));
  if (state.filterOffered) {
    entries.push(menuGroup('Антимат', kFilterNames.map((name, mode) =>
      menuEntry(name, () => command(() => reader.selectFilter(mode)),
        // Excluding items has no behaviour: its entry can carry the mark but not be chosen.
        { role: 'menuitemradio', checked: state.filter === mode, disabled: mode === 2 }))));
  }
  entries.push(menuEntry('Копировать', copyPage, { shortcut: 'Control+C' }));
  if (state.stepping) {
    entries.push(
      menuEntry('Найти', () => askWord('find'), { shortcut: 'Control+F' }),
      menuEntry('Найти далее', findNext, { shortcut: 'F3' }),
      menuEntry('Найти все', () => askWord('findAll'), { shortcut: 'Control+Shift+F' }),
      menuEntry('ё = е в поиске', () => command(() => reader.setYoAsYe(!state.yoAsYe)),
        { role: 'menuitemcheckbox', checked: state.yoAsYe }));
  }
  entries.push(separator());
  if (state.stepping) entries.push(menuEntry('Показ', startShow, { shortcut: 'F5' }));
  entries.push(
    menuEntry('Продолжать с места', () => command(() => reader.setResumeReading(!state.resume)),
      { role: 'menuitemcheckbox', checked: state.resume }),
    separator(),
    menuEntry('Закрыть', closeBase, { shortcut: 'Escape' }));
  menu.replaceChildren(...entries);
  const same = focusedLabel && Array.from(menu.querySelectorAll('.menu-item')).find((e) => e.textContent === focusedLabel);
  if (same) same.focus();
}

function openMenu() {
  buildMenu();
  $('menu').hidden = false;
  $('menu-key').setAttribute('aria-expanded', 'true');
  const first = $('menu').querySelector('.menu-item:not(:disabled)');
  if (first) first.focus();
}

function closeMenu({ focusKey = false } = {}) {
  if ($('menu').hidden) return;
  $('menu').hidden = true;
  $('menu-key').setAttribute('aria-expanded', 'false');
  if (focusKey) $('menu-key').focus();
}

function moveInMenu(step) {
  const entries = Array.from($('menu').querySelectorAll('.menu-item:not(:disabled)'));
  const at = entries.indexOf(document.activeElement);
  const to = entries[(at + step + entries.length) % entries.length];
  if (to) to.focus();
}

// --- Search ------------------------------------------------------------------------------

let searchMode = 'find';

function askWord(mode) {
  searchMode = mode;
  const dialog = $('search');
  $('search-word').select();
  dialog.showModal();
  $('search-word').focus();
}

async function findNext() {
  if (!reader.hasSearchWord()) {
    askWord('find');
    return;
  }
  await command(() => reader.findNext());
}

async function searchChosen(word) {
  if (searchMode === 'find') {
    await command(() => reader.find(word));
    $('page').focus();
    return;
  }
  const { snippets, numbers } = reader.findAll(word);
  const found = snippets.map((snippet, i) => ({
    snippet, markBegin: numbers[3 * i + 1], markLength: numbers[3 * i + 2],
  }));
  refresh();
  await showMessages();
  if (found.length) showMatches(found);
}

function showMatches(found) {
  const dialog = $('matches');
  $('matches-count').textContent = `Найдено: ${core.module.groupedNumber(found.length)}`;
  $('matches-list').replaceChildren(...found.map((match, i) => {
    const item = document.createElement('li');
    const key = document.createElement('button');
    key.type = 'button';
    key.className = 'match';
    const text = match.snippet;
    const begin = match.markBegin;
    const end = begin + match.markLength;
    const mark = document.createElement('b');
    mark.textContent = text.slice(begin, end);
    key.append(text.slice(0, begin), mark, text.slice(end));
    key.addEventListener('click', async () => {
      dialog.close();
      await command(() => reader.showListedMatch(i));
      $('page').focus();
    });
    item.append(key);
    return item;
  }));
  dialog.showModal();
  const first = $('matches-list').querySelector('.match');
  if (first) first.focus();
}

// --- The show ----------------------------------------------------------------------------

async function startShow() {
  if (!reader.viewerState().stepping) return;
  closeMenu();
  reader.showStart(performance.now());
  show = { timer: 0, wakeLock: null };
  $('show').hidden = false;
  refresh();
  drawPage($('show-page'), reader.pageHtml());
  updateShowLine();
  $('show-pause').focus();
  show.timer = setInterval(() => {
    if (reader.showTick(performance.now())) refresh();
    updateShowLine();
  }, kShowTickMs);
  try {
    if (document.documentElement.requestFullscreen) await document.documentElement.requestFullscreen();
  } catch {}
  try {
    // The screen stays on while the show runs, where the browser can keep it so.
    if (show && navigator.wakeLock) show.wakeLock = await navigator.wakeLock.request('screen');
  } catch {}
}

function updateShowLine() {
  const state = reader.showState(performance.now());
  if (state.duration === undefined) return;
  const left = state.duration > 0 ? Math.max(0, Math.min(1, state.left / state.duration)) : 0;
  $('show-left').style.transform = `scaleX(${left})`;
  $('show-pause').setAttribute('aria-pressed', String(state.paused));
  $('show-pause').textContent = state.paused ? 'Дальше' : 'Пауза';
}

function showStep(forward) {
  const now = performance.now();
  if (forward) reader.showNext(now); else reader.showPrevious(now);
  refresh();
  updateShowLine();
}

function togglePause() {
  reader.showTogglePause(performance.now());
  updateShowLine();
}

function endShow() {
  if (!show) return;
  clearInterval(show.timer);
  if (show.wakeLock) show.wakeLock.release().catch(() => {});
  show = null;
  reader.showEnd();
  $('show').hidden = true;
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  refresh();
  $('page').focus();
}

// --- Keys and gestures -------------------------------------------------------------------

function dialogOpen() {
  return document.querySelector('dialog[open]') !== null;
}

function pageDownOrNext() {
  const scroll = $('page-scroll');
  if (scroll.scrollTop + scroll.clientHeight < scroll.scrollHeight - 1) {
    scroll.scrollBy({ top: scroll.clientHeight * 0.9 });
  } else if (reader.viewerState().stepping) {
    next();
  }
}

// The desktop's keys; letters by their place on the keyboard, so that they work in any
// layout.
function viewerKey(e) {
  const ctrl = e.ctrlKey || e.metaKey;
  const stepping = reader.viewerState().stepping;
  const key = e.key;
  const code = e.code;
  const onMenu = !$('menu').hidden;
  if (onMenu) {
    if (key === 'Escape') return closeMenu({ focusKey: true }), true;
    if (key === 'ArrowDown') return moveInMenu(1), true;
    if (key === 'ArrowUp') return moveInMenu(-1), true;
    return false;
  }
  if (!ctrl && !e.altKey) {
    if ((key === 'ArrowRight' || code === 'KeyN') && stepping) return next(), true;
    if ((key === 'ArrowLeft' || code === 'KeyP') && stepping) return previous(), true;
    if (key === 'PageDown') return pageDownOrNext(), true;
    if (key === 'F3' && stepping) return findNext(), true;
    if (key === 'F5' && stepping) return startShow(), true;
    if (key === 'Escape') return closeBase(), true;
    return false;
  }
  if (ctrl && e.shiftKey && code === 'KeyF' && stepping) return askWord('findAll'), true;
  if (ctrl && e.shiftKey && code === 'KeyN') {
    return command(() => reader.setNightMode(!reader.viewerState().night)), true;
  }
  if (ctrl && !e.shiftKey && code === 'KeyF' && stepping) return askWord('find'), true;
  if (ctrl && code === 'KeyD') {
    if (reader.viewerState().favouriteOffered) command(() => reader.toggleFavourite(), { keep: true });
    return true;
  }
  if (ctrl && (code === 'Equal' || code === 'NumpadAdd' || key === '+')) {
    return setTextSize(reader.neighbourTextSize(1)), true;
  }
  if (ctrl && (code === 'Minus' || code === 'NumpadSubtract')) return setTextSize(reader.neighbourTextSize(-1)), true;
  if (ctrl && (code === 'Digit0' || code === 'Numpad0')) return setTextSize(2), true;
  if (ctrl && code === 'KeyW') return closeBase(), true;
  if (ctrl && code === 'KeyC') {
    // A selection is copied by the browser itself.
    if (String(window.getSelection())) return false;
    return copyPage(), true;
  }
  return false;
}

function showKey(e) {
  if (e.key === ' ' || e.code === 'Space') return togglePause(), true;
  if (e.key === 'ArrowRight') return showStep(true), true;
  if (e.key === 'ArrowLeft') return showStep(false), true;
  if (e.key === 'Escape') return endShow(), true;
  return false;
}

document.addEventListener('keydown', (e) => {
  if (!reader || dialogOpen()) return;
  let handled = false;
  if (show) {
    handled = showKey(e);
  } else if (!$('viewer').hidden && reader.isOpen()) {
    // Keys typed into a control (the menu's entries) stay theirs, apart from the menu's own.
    handled = viewerKey(e);
  }
  if (handled) e.preventDefault();
});

function swipeArea(element, onSwipe) {
  let start = null;
  element.addEventListener('pointerdown', (e) => {
    if (e.pointerType !== 'mouse') start = { x: e.clientX, y: e.clientY };
  });
  element.addEventListener('pointercancel', () => { start = null; });
  element.addEventListener('pointerup', (e) => {
    if (!start) return;
    const dx = e.clientX - start.x;
    const dy = e.clientY - start.y;
    start = null;
    if (Math.abs(dx) >= kSwipePixels && Math.abs(dx) > 2 * Math.abs(dy)) onSwipe(dx < 0);
  });
}

// --- Wiring ------------------------------------------------------------------------------

function wire() {
  $('next-key').addEventListener('click', next);
  $('previous-key').addEventListener('click', previous);
  $('close-base').addEventListener('click', closeBase);
  $('favourite-key').addEventListener('click', () => command(() => reader.toggleFavourite(), { keep: true }));
  $('menu-key').addEventListener('click', () => ($('menu').hidden ? openMenu() : closeMenu({ focusKey: true })));
  document.addEventListener('pointerdown', (e) => {
    if (!$('menu').hidden && !$('menu').contains(e.target) && e.target !== $('menu-key')) closeMenu();
  });
  swipeArea($('page-scroll'), (forward) => {
    if (reader.viewerState().stepping) (forward ? next : previous)();
  });
  swipeArea($('show-page'), (forward) => showStep(forward));

  $('show-pause').addEventListener('click', togglePause);
  $('show-next').addEventListener('click', () => showStep(true));
  $('show-previous').addEventListener('click', () => showStep(false));
  $('show-end').addEventListener('click', endShow);
  document.addEventListener('fullscreenchange', () => {
    // Leaving full screen by the browser's own means ends the show as Escape does.
    if (show && !document.fullscreenElement && show.fullscreen) endShow();
    if (show && document.fullscreenElement) show.fullscreen = true;
  });

  $('search-form').addEventListener('submit', (e) => {
    e.preventDefault();
    const word = $('search-word').value;
    $('search').close();
    searchChosen(word);
  });
  $('search-cancel').addEventListener('click', () => $('search').close());
  $('search').addEventListener('close', () => { if (!$('viewer').hidden) $('page').focus(); });
  $('matches-cancel').addEventListener('click', () => $('matches').close());
  $('matches').addEventListener('close', () => $('page').focus());
  $('message-ok').addEventListener('click', () => $('message').close());

  $('file-input').addEventListener('change', async (e) => {
    const files = Array.from(e.target.files);
    e.target.value = '';
    await addFiles(files);
  });
  const main = document.querySelector('.library-main');
  if (matchMedia('(pointer: fine)').matches) $('drop-hint').hidden = false;
  main.addEventListener('dragover', (e) => {
    e.preventDefault();
    main.classList.add('dragging');
  });
  main.addEventListener('dragleave', () => main.classList.remove('dragging'));
  main.addEventListener('drop', (e) => {
    e.preventDefault();
    main.classList.remove('dragging');
    addFiles(Array.from(e.dataTransfer.files));
  });

  // Leaving the page is how reading often ends on a phone: it writes what closing would.
  const leave = () => {
    if (reader && reader.isOpen()) {
      reader.close();
      core.keepWritten();
    }
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') leave();
  });
  window.addEventListener('pagehide', leave);
}

async function boot() {
  wire();
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
  const site = globalThis.PESTREL_SITE;
  // The list psl web wrote with the core for the site's bases, while the core loads; the
  // core's own list (with the user's bases and favourites) replaces it.
  applyNight(lastNightLook());
  if (site.rows) renderList(-1, site.rows);
  // When the list is on the screen (the frame after it was drawn), for the benchmarks.
  requestAnimationFrame(() => setTimeout(() => performance.mark('pestrel-list-painted')));
  try {
    const { Core } = await import('./core.js');
    core = await Core.start(site);
  } catch (error) {
    $('loading').hidden = false;
    $('loading').textContent = `Не удалось загрузить программу: ${error.message || error}`;
    return;
  }
  reader = core.reader;
  reader.findBases(Date.now());
  const focused = document.activeElement && document.activeElement.dataset.row;
  renderList(focused === undefined ? -1 : Number(focused));
  document.body.dataset.ready = '';
  await showMessages();
  if (waitingRow !== null) {
    const row = reader.rows().findIndex((r) => r.name === waitingRow);
    if (row >= 0) await openRow(row);
  }
}

boot();
