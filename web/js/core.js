// The core as WebAssembly: loads the module, puts the site's bases and the user's kept files
// into its file system, and keeps what the core writes in the browser's storage.
import PestrelCore from '../pestrel_core.js';
import { anythingKept, openStorage, readAll, put, remove } from './storage.js';

const kSiteFolder = '/site';
const kUserFolder = '/user';
const kUserBases = '/user/bases';
// The user's own files the core writes beside its bases.
const kDataFiles = ['favourites.tsv', 'positions.tsv'];
const kFilePrefix = 'file:';

function fetchBytes(url) {
  return fetch(url).then((r) => {
    if (!r.ok) throw new Error(`${url}: ${r.status}`);
    return r.arrayBuffer();
  });
}

export class Core {
  static async start(site) {
    const storage = openStorage();
    const [module, bases] = await Promise.all([
      PestrelCore(),
      Promise.all(site.bases.map((name) => fetchBytes(`bases/${name}`).then((b) => [name, b]))),
    ]);
    // What was kept is read first; with nothing kept the storage opens meanwhile.
    const core = new Core(module, anythingKept() ? await storage : storage);
    const kept = anythingKept() ? await readAll(await core.db) : new Map();
    const FS = module.FS;
    FS.mkdir(kSiteFolder);
    FS.mkdir(kUserFolder);
    FS.mkdir(kUserBases);
    // Written in the site's order: the folder lists them in the order they were written.
    for (const [name, bytes] of bases) FS.writeFile(`${kSiteFolder}/${name}`, new Uint8Array(bytes));
    for (const [key, value] of kept) {
      if (key === 'settings') {
        for (const [name, number] of Object.entries(value)) core.reader.setSetting(name, number >>> 0);
      } else if (key.startsWith(kFilePrefix)) {
        FS.writeFile(`${kUserFolder}/${key.slice(kFilePrefix.length)}`, value);
      }
    }
    core.settingsWrites = core.reader.settingsWrites();
    return core;
  }

  // `db` may still be opening (a promise of it).
  constructor(module, db) {
    this.module = module;
    this.db = db;
    this.reader = new module.Reader();
    this.settingsWrites = 0;
  }

  get maxRecordBytes() {
    return this.module.maxRecordBytes();
  }

  ownBaseNames() {
    return this.module.FS.readdir(kUserBases).filter((n) => n.endsWith('.psl'));
  }

  // Files the user picked or dropped: written where the core reads them, then checked and
  // added by the core, which copies each good one into the user's base folder; the copies
  // are kept in the browser. The row of the last one added, or -1.
  async addFiles(files) {
    const FS = this.module.FS;
    const incoming = '/incoming';
    if (!FS.analyzePath(incoming).exists) FS.mkdir(incoming);
    const before = new Set(this.ownBaseNames());
    const paths = [];
    for (const file of files) {
      // No base is larger than this: what lies beyond cannot belong to its record.
      const part = file.size > this.maxRecordBytes ? file.slice(0, this.maxRecordBytes) : file;
      const bytes = new Uint8Array(await part.arrayBuffer());
      const name = file.name.replace(/[\/\0]/g, '_') || 'base.psl';
      const path = `${incoming}/${name}`;
      FS.writeFile(path, bytes);
      paths.push(path);
    }
    const row = this.reader.installFiles(paths);
    for (const path of paths) FS.unlink(path);
    for (const name of this.ownBaseNames()) {
      if (!before.has(name)) await put(await this.db, `${kFilePrefix}bases/${name}`, FS.readFile(`${kUserBases}/${name}`));
    }
    if (row >= 0 && navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    return row;
  }

  // Removes an own base from the browser and from the list (discovery runs again).
  async removeOwnBase(path) {
    const name = path.slice(path.lastIndexOf('/') + 1);
    this.module.FS.unlink(path);
    await remove(await this.db, `${kFilePrefix}bases/${name}`);
  }

  // Keeps what the core wrote since the last call: its data files and its settings.
  async keepWritten() {
    const FS = this.module.FS;
    for (const name of kDataFiles) {
      const path = `${kUserFolder}/${name}`;
      if (FS.analyzePath(path).exists) await put(await this.db, `${kFilePrefix}${name}`, FS.readFile(path));
    }
    const writes = this.reader.settingsWrites();
    if (writes !== this.settingsWrites) {
      this.settingsWrites = writes;
      await put(await this.db, 'settings', this.reader.storedSettings());
    }
  }
}
