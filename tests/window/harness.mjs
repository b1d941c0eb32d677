// Drives the real shell through WebKitWebDriver. The tests run under one Xvfb display (ctest
// starts them through xvfb-run); each launch gets its own driver, port and data folder. Each
// launch also keeps the shell's standard error: a sanitizer report in it fails the test that
// ends the launch, and the shell is ended with SIGTERM, its own clean end, so that a sanitizer
// build runs its leak check.

import { execFile, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

export const binary = process.env.SHELL_WINDOW_BINARY;
if (!binary) throw new Error('SHELL_WINDOW_BINARY must name the shell to test');
export const buildDir = process.env.SHELL_BUILD_DIR ?? '.';
const sourceDir = process.env.SHELL_SOURCE_DIR ?? '.';

// Sanitizer options for the shell; programs built without sanitizers ignore them. Full
// unwinding at each allocation lets the suppressions see the library that leaked.
function sanitizerEnv(env) {
  const add = (current, options) => (current ? `${current}:${options}` : options);
  return {
    ASAN_OPTIONS: add(env.ASAN_OPTIONS, 'fast_unwind_on_malloc=0'),
    LSAN_OPTIONS: add(env.LSAN_OPTIONS, `suppressions=${sourceDir}/tests/lsan.supp:print_suppressions=0`),
    UBSAN_OPTIONS: add(env.UBSAN_OPTIONS, 'print_stacktrace=1'),
  };
}

const sanitizerLine = /^(==\d+==ERROR: \w+Sanitizer|SUMMARY: \w+Sanitizer|WARNING: ThreadSanitizer|.*runtime error: )/m;

// Throws with the start of the report when a shell's standard error holds one; the whole
// text is kept in the build folder.
let reports = 0;
function assertNoSanitizerReport(stderr) {
  const found = sanitizerLine.exec(stderr);
  if (!found) return;
  const file = join(buildDir, `shell-stderr-${process.pid}-${++reports}.log`);
  writeFileSync(file, stderr);
  const start = Math.max(0, stderr.lastIndexOf('\n', Math.max(0, found.index - 200)));
  throw new Error(`the shell reported a fault (all of its standard error is in ${file}):\n` +
    stderr.slice(start, start + 4000));
}

// Collects a stream's text; `closed` settles when every writer has closed it.
function collect(stream) {
  const sink = { text: '' };
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => (sink.text += chunk));
  sink.closed = new Promise((resolve) => stream.once('close', resolve));
  return sink;
}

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
  } catch {
    return false;
  }
  // An ended process that its parent has not reaped yet is still listed, as a zombie.
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

async function waitForEnd(pid, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (isAlive(pid)) {
    if (Date.now() > deadline) return false;
    await sleep(50);
  }
  return true;
}

// The timer must not keep the test process alive once the promise has settled.
async function settled(promise, timeoutMs) {
  await Promise.race([promise, sleep(timeoutMs, undefined, { ref: false })]);
}

export class Shell {
  static async launch({ dataHome = freshDataHome(), env = {}, program = binary, args = [] } = {}) {
    const port = await freePort();
    const driverEnv = { ...process.env, SHELL_WEBVIEW_AUTOMATION: 'true', XDG_DATA_HOME: dataHome, ...env };
    Object.assign(driverEnv, sanitizerEnv(driverEnv));
    // The driver starts the shell with its own standard error, which the shell inherits.
    const driver = spawn('WebKitWebDriver', [`--port=${port}`], { env: driverEnv, stdio: ['ignore', 'ignore', 'pipe'] });
    const stderr = collect(driver.stderr);
    const base = `http://127.0.0.1:${port}`;
    try {
      await waitForDriver(base, driver);
      const shell = new Shell(base, driver, dataHome, stderr);
      const reply = await shell.#call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args } } },
      });
      shell.sessionId = reply.sessionId;
      shell.pid = findShellPid(dataHome, program);
      await shell.#waitForStartPage();
      return shell;
    } catch (error) {
      // A shell that failed to start may have said why on its standard error.
      const pid = findShellPid(dataHome, program);
      if (pid && isAlive(pid)) process.kill(pid, 'SIGKILL');
      driver.kill();
      await settled(stderr.closed, 10000);
      assertNoSanitizerReport(stderr.text);
      throw error;
    }
  }

  constructor(base, driver, dataHome, stderr) {
    this.base = base;
    this.driver = driver;
    this.dataHome = dataHome;
    this.stderrSink = stderr;
  }

  // What the shell (and the driver, and WebKit's own processes) wrote to standard error.
  get stderr() {
    return this.stderrSink.text;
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

  // Ends the shell and its driver, then fails when the shell did not end on SIGTERM or
  // reported a fault. The shell is ended first: deleting the session makes the driver kill
  // it, which would skip the leak check that a sanitizer build runs as it ends.
  async close() {
    let ended = true;
    if (this.pid && isAlive(this.pid)) {
      process.kill(this.pid, 'SIGTERM');
      ended = await waitForEnd(this.pid, 60000);
      if (!ended) process.kill(this.pid, 'SIGKILL');
    } else if (!this.pid) {
      try {
        if (this.sessionId) await this.session('DELETE', '');
      } catch {}
    }
    this.driver.kill();
    await settled(this.stderrSink.closed, 10000);
    assertNoSanitizerReport(this.stderr);
    if (!ended) throw new Error('the shell did not end on SIGTERM');
  }
}

// Runs the shell directly, without the driver, and collects what it writes.
export function runDirectly({ env = {}, dataHome = freshDataHome() } = {}) {
  const childEnv = { ...process.env, XDG_DATA_HOME: dataHome, ...env };
  Object.assign(childEnv, sanitizerEnv(childEnv));
  const child = spawn(binary, [], { env: childEnv, stdio: ['ignore', 'pipe', 'pipe'] });
  const stdout = collect(child.stdout);
  const stderr = collect(child.stderr);
  const output = {
    get stdout() {
      return stdout.text;
    },
    get stderr() {
      return stderr.text;
    },
  };
  // Settles once the program has ended and both streams are read; a sanitizer report on its
  // standard error rejects it.
  const ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal }))).then(
    async ({ code, signal }) => {
      await settled(Promise.all([stdout.closed, stderr.closed]), 10000);
      assertNoSanitizerReport(stderr.text);
      return { code, signal, stdout: stdout.text, stderr: stderr.text };
    },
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
