// Drives the real shell through WebKitWebDriver. The tests run under one Xvfb display (ctest
// starts them through xvfb-run); each launch gets its own driver, port and data folder.

import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const binary = process.env.SHELL_WINDOW_BINARY;
if (!binary) throw new Error('SHELL_WINDOW_BINARY must name the shell to test');
export const buildDir = process.env.SHELL_BUILD_DIR ?? '.';

export function freshDataHome() {
  return mkdtempSync(join(tmpdir(), 'tarnivo-window-'));
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForDriver(base, driver) {
  for (let i = 0; i < 100; ++i) {
    if (driver.exitCode !== null) throw new Error('WebKitWebDriver ended at start');
    try {
      const reply = await fetch(`${base}/status`);
      if (reply.ok) return;
    } catch {}
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not answer');
}

// The shell's process id, found by its binary and the data folder only this launch uses.
export function findShellPid(dataHome, program = binary) {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmdline = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0];
      if (cmdline !== program) continue;
      if (readFileSync(`/proc/${entry}/environ`, 'utf8').includes(`XDG_DATA_HOME=${dataHome}\0`))
        return Number(entry);
    } catch {}
  }
  return null;
}

export function isAlive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

export class Shell {
  static async launch({ dataHome = freshDataHome(), env = {}, program = binary, args = [] } = {}) {
    const port = await freePort();
    const driverEnv = { ...process.env, SHELL_WEBVIEW_AUTOMATION: 'true', XDG_DATA_HOME: dataHome, ...env };
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: driverEnv, stdio: 'ignore' });
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitForDriver(base, driver);
      const shell = new Shell(base, driver, dataHome);
      const reply = await shell.#call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args } } },
      });
      shell.sessionId = reply.sessionId;
      shell.pid = findShellPid(dataHome, program);
      await shell.#waitForStartPage();
      return shell;
    } catch (error) {
      driver.kill();
      throw error;
    }
  }

  constructor(base, driver, dataHome) {
    this.base = base;
    this.driver = driver;
    this.dataHome = dataHome;
  }

  async #call(method, path, body) {
    const reply = await fetch(this.base + path, {
      method,
      headers: body ? { 'Content-Type': 'application/json' } : {},
      body: body ? JSON.stringify(body) : undefined,
    });
    const json = await reply.json();
    if (!reply.ok) throw new Error(`${method} ${path}: ${json.value?.error}: ${json.value?.message}`);
    return json.value;
  }

  // The driver may hand over the view before its start page has finished loading.
  async #waitForStartPage() {
    for (let i = 0; i < 200; ++i) {
      const state = await this.execute('return [location.href, document.readyState]').catch(() => null);
      if (state && state[0] !== 'about:blank' && state[1] === 'complete') return;
      await sleep(50);
    }
    throw new Error('the start page did not load');
  }

  session(method, path, body) {
    return this.#call(method, `/session/${this.sessionId}${path}`, body);
  }

  execute(script, ...args) {
    return this.session('POST', '/execute/sync', { script, args });
  }

  // The script's last argument is the callback that ends it.
  executeAsync(script, ...args) {
    return this.session('POST', '/execute/async', { script, args });
  }

  url() {
    return this.session('GET', '/url');
  }

  async screenshot(path) {
    const png = await this.session('GET', '/screenshot');
    writeFileSync(path, Buffer.from(png, 'base64'));
  }

  async close() {
    try {
      if (this.sessionId) await this.session('DELETE', '');
    } catch {}
    this.driver.kill();
    if (this.pid && isAlive(this.pid)) process.kill(this.pid, 'SIGKILL');
  }
}

// Runs the shell directly, without the driver, and collects what it writes.
export function runDirectly({ env = {}, dataHome = freshDataHome() } = {}) {
  const child = spawn(binary, [], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const output = { stdout: '', stderr: '' };
  child.stdout.on('data', (d) => (output.stdout += d));
  child.stderr.on('data', (d) => (output.stderr += d));
  const ended = new Promise((resolve) =>
    child.on('exit', (code, signal) => resolve({ code, signal, ...output })),
  );
  return { child, ended, output };
}

// Waits until a top-level X window of the given title and size exists.
export async function waitForWindow(title, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const tree = await new Promise((resolve) => {
      const xwininfo = spawn('xwininfo', ['-root', '-tree'], { stdio: ['ignore', 'pipe', 'ignore'] });
      let text = '';
      xwininfo.stdout.on('data', (d) => (text += d));
      xwininfo.on('exit', () => resolve(text));
    });
    const match = tree.split('\n').find((line) => line.includes(`"${title}"`) && !line.includes('10x10'));
    if (match) return match;
    await sleep(100);
  }
  throw new Error(`no window "${title}" appeared`);
}

// Runs xdotool (real X input and window queries) and gives its output.
export function xdotool(...args) {
  return new Promise((resolve, reject) =>
    execFile('xdotool', args, (error, stdout) => (error ? reject(error) : resolve(String(stdout).trim()))));
}

// The X window of the shell process (the leader window GDK makes is 10 x 10 and unmapped).
export async function shellWindow(pid) {
  const ids = (await xdotool('search', '--all', '--pid', String(pid), '--onlyvisible', '--name', 'tarnivo')).split('\n');
  return ids.filter(Boolean).at(-1);
}

// Runs an async page function body; `done` ends it with its value, or with { rejected } when
// it throws.
export const inPage = (shell, body, ...args) => shell.executeAsync(`const done = arguments[arguments.length - 1];
  (async () => { ${body} })().then(done, (e) => done({ rejected: String(e?.message ?? e) }));`, ...args);

// A data home whose default handler for web, mail and telephone addresses is a recorder
// program that writes down what it was asked to open. Launch the shell with
// { dataHome: home, env: { XDG_CONFIG_HOME: config } }.
export function recorderHome() {
  const home = freshDataHome();
  const record = join(home, 'opened.txt');
  mkdirSync(join(home, 'applications'), { recursive: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  const script = join(home, 'recorder.sh');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${record}'\n`);
  chmodSync(script, 0o755);
  const schemes = ['https', 'http', 'mailto', 'tel'];
  writeFileSync(join(home, 'applications', 'recorder.desktop'),
    `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${script} %u\nMimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join('')}\n`);
  writeFileSync(join(home, 'config', 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `x-scheme-handler/${s}=recorder.desktop\n`).join('')}`);
  return { home, record, config: join(home, 'config') };
}

// The lines the recorder wrote, once there are `count` of them or the time is up. The launch
// returns before the recorder runs, so the file is polled.
export async function recorded(record, count, timeoutMs = 8000) {
  const read = () => (existsSync(record) ? readFileSync(record, 'utf8').split('\n').filter(Boolean) : []);
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const lines = read();
    if (lines.length >= count) return lines;
    await sleep(100);
  }
  return read();
}
