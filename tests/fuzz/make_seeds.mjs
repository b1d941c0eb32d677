#!/usr/bin/env node
// Writes the seed corpus and the dictionary of every fuzz target into tests/fuzz/corpus/:
// inputs that pass every check of their target and reach each kind of answer, in each
// target's input layout. Run it after changing a target's input layout, the fixture front
// end or the commands the plugins answer; `--check` only reports whether the committed
// files are what it would write.

import { mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const source = join(here, '..', '..');
const corpusDir = join(here, 'corpus');

// The invoke key the fuzz targets' bridges are made with.
const fakes = readFileSync(join(source, 'tests/unit/bridge/bridge_fakes.h'), 'utf8');
const KEY = /kTestKey\[\] = "([^"]+)"/.exec(fakes)?.[1];
if (!KEY) throw new Error('no kTestKey in bridge_fakes.h');

const PAGE = 'shell://localhost';

// ---- page_request_fuzz: an address, taken whole when its length is even and after the page
// origin when it is odd.

function pageInput(text, form) {
  const wanted = form === 'address' ? 0 : 1;
  // A "#" cuts nothing the handler reads, so it evens out the length.
  return Buffer.byteLength(text) % 2 === wanted ? text : `${text}#`;
}

function fixturePaths() {
  const root = join(source, 'tests/fixtures/frontend');
  const paths = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir).sort()) {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) walk(full);
      else paths.push(`/${relative(root, full).split('\\').join('/')}`);
    }
  };
  walk(root);
  return paths;
}

function pageSeeds() {
  const seeds = {};
  for (const path of fixturePaths()) {
    const name = path.replace(/[^A-Za-z0-9.]+/g, '_').replace(/^_/, '');
    const encoded = encodeURI(path);
    seeds[`path-${name}`] = pageInput(encoded, 'path');
    seeds[`address-${name}`] = pageInput(PAGE + encoded, 'address');
    if (path.endsWith('/index.html')) seeds[`folder-${name}`] = pageInput(encoded.slice(0, -11), 'path');
    else if (path.endsWith('.html')) seeds[`bare-${name}`] = pageInput(`${encoded.slice(0, -5)}/`, 'path');
  }
  Object.assign(seeds, {
    'origin-only': pageInput(PAGE, 'address'),
    'origin-slash': pageInput(`${PAGE}/`, 'address'),
    'query-fragment': pageInput(`${PAGE}/index.html?x=1#top`, 'address'),
    'encoded-brackets': pageInput('/course/%5Bid%5D', 'path'),
    'commas-encoded': pageInput(
      '/assets/images/Render%202024-05-01%2C%2010.30.00%20(draft)%2C%20final.d6e5a6b7a00f28e307db895761093a28.png',
      'path'),
    'backslashes-dots': pageInput('/assets\\images/./../images//cover.jpg', 'path'),
    'bad-percent': pageInput('/%zz%4/%C3%28', 'path'),
    'capital-index': pageInput('/Index.html', 'path'),
    'foreign-address': pageInput('http://example.com/index.html', 'address'),
  });
  const dictionary = ['/', '.html', '/index.html', 'index.html', '?', '#', '%', '%20', '%2C', '%5B', '%5D',
    '%2F', '%5C', '%C3%A9', '..', './', '\\', '//', PAGE, 'http://', '.svg', '.json', '.js', '.ttf', '.png',
    ...fixturePaths()];
  return { seeds, dictionary };
}

// ---- bridge_request_fuzz: lines "method", "path", then "name: value" headers up to an empty
// line, then the body. The value "KEY" stands for the invoke key.

function request({ method = 'POST', path, headers = {}, body = '' }) {
  const lines = [method, path, ...Object.entries(headers).map(([name, value]) => `${name}: ${value}`)];
  return `${lines.join('\n')}\n\n${body}`;
}

const bridgeHeaders = (extra = {}) => ({
  'Content-Type': 'application/json',
  'Shell-Invoke-Key': 'KEY',
  Origin: PAGE,
  'Shell-Callback': '1',
  'Shell-Error': '2',
  ...extra,
});

function without(headers, name) {
  const copy = { ...headers };
  delete copy[name];
  return copy;
}

function requestSeeds() {
  const json = bridgeHeaders();
  const bytes = bridgeHeaders({ 'Content-Type': 'application/octet-stream' });
  const seeds = {
    'echo-json': request({ path: 'plugin:opener|echo', headers: json, body: '{"a":[1,2.5,"x",null,true]}' }),
    'echo-encoded-path': request({ path: 'plugin%3Aopener%7Cecho?q=1#f', headers: json, body: '[1]' }),
    'echo-empty-json': request({ path: 'plugin:opener|echo', headers: json }),
    'echo-bytes': request({ path: 'plugin:opener|echo', headers: bytes, body: '\x00\x01\xff bytes' }),
    'echo-no-content-type': request({ path: 'plugin:opener|echo', headers: without(json, 'Content-Type'), body: 'raw' }),
    'echo-content-type-parameters': request({
      path: 'plugin:opener|echo', headers: bridgeHeaders({ 'Content-Type': 'Application/JSON ; charset="utf-8"' }), body: '{}' }),
    'bytes-json': request({ path: 'plugin:opener|bytes', headers: json, body: '{"b":1}' }),
    'later': request({ path: 'plugin:opener|later', headers: json, body: '{}' }),
    'open-url': request({ path: 'plugin:opener|open_url', headers: json, body: '{"url":"https://example.com"}' }),
    'command-not-found': request({ path: 'plugin:opener|nope', headers: json, body: '{}' }),
    'not-granted': request({ path: 'plugin:opener|open_path', headers: json, body: '{}' }),
    'plugin-not-found': request({ path: 'plugin:tray|set_icon', headers: json, body: '{}' }),
    'extra-bar': request({ path: 'plugin:opener|open_url|extra', headers: json, body: '{}' }),
    'greet': request({ path: 'greet', headers: json, body: '{"name":"Tarnivo"}' }),
    'greet-bad-args': request({ path: 'greet', headers: json, body: '{"name":5}' }),
    'app-unknown': request({ path: '', headers: json, body: '{}' }),
    'channel-fetch': request({ path: 'plugin:__SHELL_CHANNEL__|fetch', headers: bridgeHeaders({ 'Shell-Channel-Id': '0' }) }),
    'channel-fetch-no-id': request({ path: 'plugin:__SHELL_CHANNEL__|fetch', headers: json }),
    'remote-granted': request({ path: 'plugin:opener|echo', headers: bridgeHeaders({ Origin: 'https://trusted.example' }), body: '{}' }),
    'remote-refused': request({ path: 'greet', headers: bridgeHeaders({ Origin: 'http://evil.example:8080' }), body: '{}' }),
    'wrong-key': request({ path: 'plugin:opener|echo', headers: bridgeHeaders({ 'Shell-Invoke-Key': `${KEY.slice(0, -1)}x` }), body: '{}' }),
    'options': request({ method: 'OPTIONS', path: 'plugin:opener|echo' }),
    'get': request({ method: 'GET', path: 'plugin:opener|echo', headers: json, body: '{}' }),
    'missing-key': request({ path: 'greet', headers: without(json, 'Shell-Invoke-Key') }),
    'missing-origin': request({ path: 'greet', headers: without(json, 'Origin') }),
    'missing-callback': request({ path: 'greet', headers: without(json, 'Shell-Callback') }),
    'missing-error': request({ path: 'greet', headers: without(json, 'Shell-Error') }),
    'origin-null': request({ path: 'greet', headers: bridgeHeaders({ Origin: 'null' }) }),
    'callback-plus': request({ path: 'greet', headers: bridgeHeaders({ 'Shell-Callback': '+7' }), body: '{"name":"x"}' }),
    'callback-too-large': request({ path: 'greet', headers: bridgeHeaders({ 'Shell-Error': '4294967296' }) }),
    'key-not-printable': request({ path: 'greet', headers: bridgeHeaders({ 'Shell-Invoke-Key': 'a\x01b' }) }),
    'content-type-text': request({ path: 'greet', headers: bridgeHeaders({ 'Content-Type': 'text/plain' }) }),
    'content-type-broken': request({ path: 'greet', headers: bridgeHeaders({ 'Content-Type': 'application/' }) }),
    'json-broken': request({ path: 'greet', headers: json, body: '{"name":' }),
    'json-too-deep': request({ path: 'plugin:opener|echo', headers: json, body: '['.repeat(129) + ']'.repeat(129) }),
  };
  const dictionary = ['POST', 'OPTIONS', 'GET', '\n', '\n\n', ': ', 'Content-Type', 'Shell-Invoke-Key', 'Origin',
    'Shell-Callback', 'Shell-Error', 'Shell-Channel-Id', 'KEY', 'application/json', 'application/octet-stream',
    'text/plain', '; charset=utf-8', '"', PAGE, 'https://trusted.example', 'http://shell.localhost', 'null',
    'plugin:', '|', '%3A', '%7C', 'opener', 'echo', 'bytes', 'later', 'open_url', 'open_path', 'greet',
    'plugin:__SHELL_CHANNEL__|fetch', '+', '4294967295', '4294967296', '{', '}', '[', ']', '"name"', '\\u0000'];
  return { seeds, dictionary };
}

// ---- bridge_message_fuzz and plugin_message_fuzz: the posting page's address, then each
// posted text, separated by NUL bytes.

function message(cmd, payload = {}, { callback = 1, error = 2, options, key = KEY } = {}) {
  const text = { cmd, callback, error, payload };
  if (options !== undefined) text.options = options;
  text.__SHELL_INVOKE_KEY__ = key;
  return JSON.stringify(text);
}

const posted = (...texts) => [`${PAGE}/`, ...texts].join('\0');
const postedFrom = (page, ...texts) => [page, ...texts].join('\0');
const open = { customProtocolIpcBlocked: false };
const blocked = { customProtocolIpcBlocked: true };
const fetchFirst = (options = {}) =>
  message('plugin:__SHELL_CHANNEL__|fetch', null, { callback: 3, error: 4, options: { headers: { 'Shell-Channel-Id': '0' }, ...options } });

function bigObject(bytes) {
  return { filler: 'x'.repeat(bytes), quote: "it's \\ here" };
}

const messageDictionary = ['\0', '{', '}', '[', ']', ':', ',', '"', '\\"', '\\u0000', '\\ud800', 'null', 'true', 'false',
  '"cmd"', '"callback"', '"error"', '"payload"', '"options"', '"headers"', '"customProtocolIpcBlocked"',
  '"__SHELL_INVOKE_KEY__"', `"${KEY}"`, '"Shell-Channel-Id"', '"0"', '4294967295', '4294967296', '-1', '1.5', '1e400',
  '"plugin:__SHELL_CHANNEL__|fetch"', `"${PAGE}/"`, 'https://trusted.example/', 'http://evil.example/', '"greet"'];

function messageSeeds() {
  const seeds = {
    'echo-inline': posted(message('plugin:opener|echo', { a: [1, 'x'] }, { options: open })),
    'echo-no-options': posted(message('plugin:opener|echo', { a: 1 })),
    'echo-blocked': posted(message('plugin:opener|echo', { a: [1, 'x'] }, { options: blocked })),
    'echo-large-then-fetch': posted(message('plugin:opener|echo', bigObject(12000), { options: open }), fetchFirst()),
    'echo-large-blocked': posted(message('plugin:opener|echo', bigObject(12000), { options: blocked })),
    'echo-long-string': posted(message('plugin:opener|echo', 'y'.repeat(12000), { options: open })),
    'echo-null-options': posted(message('plugin:opener|echo', 'text', { options: null })),
    'bytes-inline': posted(message('plugin:opener|bytes', [1, 2, 3], { options: open })),
    'bytes-large-then-fetch': posted(message('plugin:opener|bytes', 'z'.repeat(1100), { options: open }), fetchFirst()),
    'bytes-blocked': posted(message('plugin:opener|bytes', [1, 2, 3], { options: blocked })),
    'later': posted(message('plugin:opener|later', {}, { options: blocked })),
    'fetch-unknown-id': posted(fetchFirst()),
    'fetch-no-id': posted(message('plugin:__SHELL_CHANNEL__|fetch', null, { options: { headers: {} } })),
    'command-not-found': posted(message('plugin:opener|nope')),
    'not-granted': posted(message('plugin:opener|open_path', { path: '/' })),
    'plugin-not-found': posted(message('plugin:tray|set_icon')),
    'greet': posted(message('greet', { name: 'Tarnivo' }, { options: { headers: { 'X-Extra': 'a' } } })),
    'greet-bad-args': posted(message('greet', { name: [] })),
    'app-unknown': posted(message('unknown_command')),
    'remote-granted': postedFrom('https://trusted.example/page', message('plugin:opener|echo', { a: 1 })),
    'remote-refused': postedFrom('http://evil.example/', message('greet', { name: 'x' })),
    'remote-fetch': postedFrom('http://evil.example/', fetchFirst()),
    'wrong-key': posted(message('plugin:opener|echo', {}, { key: `${KEY.slice(0, -1)}x` })),
    'same-ids': posted(message('plugin:opener|echo', [1], { callback: 9, error: 9, options: open })),
    'max-ids': posted(message('plugin:opener|nope', {}, { callback: 4294967295, error: 0 })),
    'not-json': posted('{"cmd":'),
    'not-an-object': posted('[1,2]'),
    'missing-key-field': posted('{"cmd":"greet","callback":1,"error":2,"payload":{}}'),
    'callback-too-large': posted('{"cmd":"greet","callback":4294967296,"error":2,"payload":{},"__SHELL_INVOKE_KEY__":"x"}'),
    'headers-not-text': posted(message('greet', {}, { options: { headers: { a: 1 } } })),
    'flag-not-boolean': posted(message('greet', {}, { options: { customProtocolIpcBlocked: 'yes' } })),
    'too-deep': posted(`${'['.repeat(129)}${']'.repeat(129)}`),
  };
  return { seeds, dictionary: [...messageDictionary, '"plugin:opener|echo"', '"plugin:opener|bytes"', '"plugin:opener|later"'] };
}

// ---- plugin_message_fuzz: the commands of every plugin, with arguments each command takes.

const manifests = {};
for (const file of readdirSync(join(source, 'src/context/permissions/manifests'))) {
  const manifest = JSON.parse(readFileSync(join(source, 'src/context/permissions/manifests', file), 'utf8'));
  manifests[manifest.plugin.replace(/^core:/, '')] = new Set(manifest.commands ?? []);
}

// Per plugin, each command with a list of payloads: the first valid, the others refused.
const pluginCalls = {
  app: {
    version: [{}], name: [{}], identifier: [{}], shell_version: [{}], bundle_type: [{}],
    supports_multiple_windows: [{}],
    register_listener: [{ event: 'back-button', handler: '__CHANNEL__:7' }, { event: 'x', handler: '__CHANNEL__:' }],
    remove_listener: [{ event: 'back-button', channelId: 7 }, { event: 'back-button', channelId: -1 }],
  },
  event: {
    listen: [{ event: 'shell://drag-drop', target: { kind: 'Any' }, handler: 5 },
      { event: 'bad name!', target: 'main', handler: 5 }, { event: 'e', target: { kind: 'Nope' }, handler: 5 }],
    unlisten: [{ event: 'shell://drag-drop', eventId: 1 }],
    emit: [{ event: 'shell://drag-drop', payload: { paths: ['/tmp/a'], position: { x: 1, y: 2 } } }],
    emit_to: [{ target: { kind: 'WebviewWindow', label: 'main' }, event: 'ready', payload: [1] },
      { target: { kind: 'Window' }, event: 'ready' }],
  },
  image: { new: [{ rgba: [0, 0, 0, 255], width: 1, height: 1 }], from_bytes: [{ bytes: [1] }], from_path: [{ path: '/x.png' }],
    rgba: [{ rid: 1 }], size: [{ rid: 1 }] },
  menu: { new: [{}], append: [{ rid: 1, kind: 'Menu', items: [] }], popup: [{ rid: 1 }] },
  opener: {
    open_url: [{ url: 'https://example.com/a?b#c' }, { url: 'mailto:someone@example.com' }, { url: 'tel:' },
      { url: 'http:\\\\example.com' }, { url: 'HTTPS://example.com' }, { url: 'file:///etc/passwd' },
      { url: 'https://example.com', with: 'inAppBrowser' }, { url: 'https://example.com', with: 'firefox' }, { url: 5 }],
    reveal_item_in_dir: [{ paths: ['/tmp'] }, { paths: ['/tmp', '/', '/nonexistent'] }, { paths: [] },
      { paths: ['relative/../..//./x'] }, { paths: [''] }, { paths: '/tmp' }],
    open_path: [{ path: '/tmp' }],
  },
  path: {
    basename: [{ path: '/a/b.txt', ext: '.txt' }, { path: '' }],
    dirname: [{ path: '/a/b/' }, { path: 'a' }],
    extname: [{ path: 'x.tar.gz' }, { path: '.hidden' }],
    is_absolute: [{ path: '/a' }],
    join: [{ paths: ['a', '..', '/b', 'c/', ''] }, { paths: 'a' }],
    normalize: [{ path: 'a/./b/../../../c//' }, { path: '' }],
    resolve: [{ paths: ['a', '/b', '../c', '.'] }, { paths: [] }],
    resolve_directory: [{ directory: 14, path: 'x' }, { directory: 0 }, { directory: 24 }, { directory: 22 },
      { directory: 11, path: '../..' }, { directory: 4294967296 }],
  },
  resources: { close: [{ rid: 1 }, { rid: 'one' }] },
  tray: { new: [{}], set_icon: [{ rid: 1, icon: null }] },
  webview: {
    get_all_webviews: [{}], internal_toggle_devtools: [{}],
    webview_position: [{}, { label: 'main' }], webview_size: [{ label: 'other' }],
  },
  window: {
    monitor_from_point: [{ x: 100.5, y: -3 }, { x: 1e300, y: 0 }, { x: 4000, y: 10, label: 'main' }],
    get_all_windows: [{}], internal_toggle_maximize: [{}, { label: 'other' }],
  },
};
for (const command of ['activity_name', 'available_monitors', 'current_monitor', 'cursor_position', 'inner_position',
  'inner_size', 'is_always_on_top', 'is_closable', 'is_decorated', 'is_enabled', 'is_focused', 'is_fullscreen',
  'is_maximizable', 'is_maximized', 'is_minimizable', 'is_minimized', 'is_resizable', 'is_visible', 'outer_position',
  'outer_size', 'primary_monitor', 'scale_factor', 'scene_identifier', 'theme', 'title'])
  pluginCalls.window[command] = [{}, { label: 'main' }, { label: 7 }];
// Commands the permission set does not grant, so that refusals are seeded too.
pluginCalls.window.set_title = [{ title: 'x' }];
pluginCalls.webview.set_webview_zoom = [{ value: 2 }];

function pluginSeeds() {
  const seeds = {};
  for (const [plugin, commands] of Object.entries(pluginCalls)) {
    for (const [command, payloads] of Object.entries(commands)) {
      if (!manifests[plugin]?.has(command)) throw new Error(`no command ${plugin}|${command} in the manifests`);
      payloads.forEach((payload, i) => {
        const name = `${plugin}-${command}${i ? `-${i}` : ''}`;
        seeds[name] = posted(message(`plugin:${plugin}|${command}`, payload, { options: i % 2 ? blocked : open }));
      });
    }
  }
  Object.assign(seeds, {
    'event-listen-emit-unlisten': posted(
      message('plugin:event|listen', { event: 'ready', target: { kind: 'Window', label: 'main' }, handler: 5 }),
      message('plugin:event|listen', { event: 'ready', target: 'main', handler: 6 }),
      message('plugin:event|emit', { event: 'ready', payload: { n: 1 } }),
      message('plugin:event|emit_to', { target: { kind: 'App' }, event: 'ready' }),
      message('plugin:event|unlisten', { event: 'ready', eventId: 1 }),
      message('plugin:event|emit_to', { target: 'main', event: 'ready', payload: 'again' })),
    'app-register-remove': posted(
      message('plugin:app|register_listener', { event: 'back-button', handler: '__CHANNEL__:9' }),
      message('plugin:app|remove_listener', { event: 'back-button', channelId: 9 }),
      message('plugin:app|remove_listener', { event: 'back-button', channelId: 9 })),
    'greet': posted(message('greet', { name: 'Tarnivo' })),
    'channel-fetch': posted(fetchFirst()),
    'remote-page': postedFrom('http://evil.example/', message('plugin:window|title', {}),
      message('plugin:opener|open_url', { url: 'https://example.com' })),
    'wrong-key': posted(message('plugin:window|title', {}, { key: 'guessed-key-0000000' })),
  });
  const dictionary = [...messageDictionary, '"plugin:', '|'];
  for (const [plugin, commands] of Object.entries(pluginCalls)) {
    dictionary.push(`"plugin:${plugin}|`);
    for (const command of Object.keys(commands)) dictionary.push(`"plugin:${plugin}|${command}"`);
  }
  dictionary.push('"url"', '"with"', '"paths"', '"path"', '"ext"', '"directory"', '"event"', '"target"', '"handler"',
    '"eventId"', '"kind"', '"label"', '"Any"', '"AnyLabel"', '"App"', '"Window"', '"Webview"', '"WebviewWindow"',
    '"main"', '"x"', '"y"', '"rid"', '"channelId"', '"__CHANNEL__:', '"inAppBrowser"', 'mailto:', 'tel:', 'https://',
    'http://', 'http:\\\\\\\\', '/..', '/.', '//', '/tmp', '"shell://drag-drop"');
  return { seeds, dictionary };
}

// ---- writing

// libFuzzer's dictionary form: one quoted entry a line, bytes outside printable ASCII as \xNN.
function dictionaryText(entries) {
  const quote = (entry) => [...Buffer.from(entry, 'utf8')]
    .map((byte) => (byte === 0x22 || byte === 0x5c ? `\\${String.fromCharCode(byte)}`
      : byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : `\\x${byte.toString(16).padStart(2, '0')}`))
    .join('');
  return `${[...new Set(entries)].map((entry) => `"${quote(entry)}"`).join('\n')}\n`;
}

const targets = {
  page_request_fuzz: pageSeeds(),
  bridge_request_fuzz: requestSeeds(),
  bridge_message_fuzz: messageSeeds(),
  plugin_message_fuzz: pluginSeeds(),
};

const check = process.argv.includes('--check');
const stale = [];
for (const [target, { seeds, dictionary }] of Object.entries(targets)) {
  const folder = join(corpusDir, target);
  const files = { [`${target}.dict`]: dictionaryText(dictionary) };
  for (const [name, text] of Object.entries(seeds)) files[join(target, name)] = text;
  if (check) {
    const present = new Set(readdirSync(folder, { withFileTypes: false }).map((name) => join(target, name)));
    for (const [file, text] of Object.entries(files)) {
      present.delete(file);
      let current = null;
      try { current = readFileSync(join(corpusDir, file), 'utf8'); } catch {}
      if (current !== text) stale.push(file);
    }
    stale.push(...present);
    continue;
  }
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  for (const [file, text] of Object.entries(files)) writeFileSync(join(corpusDir, file), text);
}
if (stale.length) {
  console.error(`seed files not as tests/fuzz/make_seeds.mjs writes them: ${stale.join(', ')}`);
  process.exit(1);
}
