// Downloads that a page starts: they land in the user's download folder under the next free
// name, never replace or remove a file that is there, and a failed one leaves nothing behind.

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { freshDataHome, Shell } from './harness.mjs';

// The files of a folder, name to bytes. A file that goes between the listing and the read
// (a download failing just then) is left out.
function contents(folder) {
  const held = {};
  for (const name of readdirSync(folder).sort()) {
    try {
      held[name] = readFileSync(join(folder, name));
    } catch (error) {
      if (error.code !== 'ENOENT') throw error;
    }
  }
  return held;
}

// What the folder holds once it holds exactly the expected files with the expected bytes, or
// when the time is up.
async function settle(folder, expected, timeoutMs = 15000) {
  const same = (held) => Object.keys(held).length === Object.keys(expected).length &&
    Object.entries(expected).every(([name, bytes]) => held[name]?.equals(bytes));
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const held = contents(folder);
    if (same(held)) return held;
    await sleep(100);
  }
  return contents(folder);
}

describe('downloads', { timeout: 120000 }, () => {
  let shell;
  let server;
  let base;
  let home;
  let downloads;
  const served = randomBytes(300 * 1024);
  const users = randomBytes(64 * 1024);
  let hangUp;
  const hungUp = new Promise((resolve) => (hangUp = resolve));

  before(async () => {
    server = createServer((request, response) => {
      const url = new URL(request.url, 'http://x');
      const name = url.searchParams.get('name');
      const headers = { 'Content-Type': 'application/octet-stream', 'Content-Disposition': `attachment; filename="${name}"` };
      if (url.pathname === '/broken') {
        // Promises more than it sends, then hangs up.
        response.writeHead(200, { ...headers, 'Content-Length': served.length * 4 });
        response.write(served);
        setTimeout(() => {
          response.socket.destroy();
          hangUp();
        }, 500);
        return;
      }
      response.writeHead(200, { ...headers, 'Content-Length': served.length });
      response.end(served);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}`;

    // The download folder comes from user-dirs.dirs; the home folder is a temporary one too,
    // so that a download that went astray shows there and touches nothing real.
    home = freshDataHome();
    downloads = join(home, 'Downloads');
    mkdirSync(downloads);
    mkdirSync(join(home, 'config'));
    writeFileSync(join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    writeFileSync(join(downloads, 'report.pdf'), users);
    shell = await Shell.launch({ dataHome: join(home, 'data'), env: { XDG_CONFIG_HOME: join(home, 'config'), HOME: home } });
  });
  after(async () => {
    await shell?.close();
    server?.close();
  });

  // Starts a download from a frame of another origin, as any page can.
  async function download(path, name) {
    await shell.execute(`const frame = document.createElement('iframe');
      frame.src = arguments[0]; document.body.append(frame);`, `${base}${path}?name=${encodeURIComponent(name)}`);
  }

  test('a download of a taken name lands beside the existing file, which stays byte for byte', async () => {
    await download('/file', 'report.pdf');
    assert.deepEqual(await settle(downloads, { 'report.pdf': users, 'report (1).pdf': served }),
      { 'report (1).pdf': served, 'report.pdf': users });
  });

  test('downloads of one name at the same time each get a name of their own', async () => {
    await download('/file', 'report.pdf');
    await download('/file', 'report.pdf');
    const expected = { 'report.pdf': users, 'report (1).pdf': served, 'report (2).pdf': served, 'report (3).pdf': served };
    assert.deepEqual(await settle(downloads, expected), expected);
  });

  test('a failed download removes its own partial file and nothing else', async () => {
    writeFileSync(join(downloads, 'broken.bin'), users);
    const before = contents(downloads);
    await download('/broken', 'broken.bin');
    // The server hangs up once the download is being written, as "broken (1).bin"; after the
    // failure the folder holds what it held before.
    await hungUp;
    assert.deepEqual(await settle(downloads, before), before);
  });

  test('suggested names cannot leave the folder or hide the file', async () => {
    const before = contents(downloads);
    await download('/file', '../../escape.txt');
    await download('/file', '.profile');
    assert.deepEqual(await settle(downloads, { ...before, 'escape.txt': served, profile: served }),
      { ...before, 'escape.txt': served, profile: served });
    // Nothing landed anywhere else in the home folder.
    assert.deepEqual(readdirSync(home).filter((name) => name !== '.cache').sort(), ['Downloads', 'config', 'data']);
  });
});
