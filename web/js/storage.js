// What the reader keeps in the browser: one IndexedDB store of keys and values. The user's
// files (own bases, favourites, places) are kept byte for byte as the core wrote them;
// the settings as the numbers the core stored.
const kDatabase = 'pestrel';
const kStore = 'kept';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

export async function openStorage() {
  if (!('indexedDB' in globalThis)) return null;
  const open = indexedDB.open(kDatabase, 1);
  open.onupgradeneeded = () => open.result.createObjectStore(kStore);
  try {
    return await request(open);
  } catch {
    // A private window may refuse storage: the reader still works, for this visit.
    return null;
  }
}

// Whether anything was ever kept: a fresh browser need not wait for its storage to open
// before showing the list.
const kKeptMarker = 'pestrel-kept';

export function anythingKept() {
  try {
    return localStorage.getItem(kKeptMarker) !== null;
  } catch {
    return true;
  }
}

export async function readAll(db) {
  if (!db) return new Map();
  const store = db.transaction(kStore).objectStore(kStore);
  const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
  return new Map(keys.map((key, i) => [key, values[i]]));
}

export async function put(db, key, value) {
  if (!db) return;
  try {
    localStorage.setItem(kKeptMarker, '1');
  } catch {}
  const tx = db.transaction(kStore, 'readwrite');
  tx.objectStore(kStore).put(value, key);
  await new Promise((resolve, reject) => {
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
}

export async function remove(db, key) {
  if (!db) return;
  const tx = db.transaction(kStore, 'readwrite');
  tx.objectStore(kStore).delete(key);
  await new Promise((resolve, reject) => {
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
}
