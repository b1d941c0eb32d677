import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { createPage, settle } from './page.mjs';

const OK_JSON = { 'Shell-Response': 'ok', 'Content-Type': 'application/json' };
const OK_BYTES = { 'Shell-Response': 'ok', 'Content-Type': 'application/octet-stream' };

// The scripts the native side sends for these channel records, as it fills them.
function channelScripts(records) {
  const text = execFileSync(
    path.join(process.env.SHELL_BUILD_DIR, 'tests', 'scripts', 'dump_page_scripts'),
    ['channel-scripts'],
    { input: JSON.stringify(records), encoding: 'utf8' },
  );
  return JSON.parse(text);
}

// What the handler received, each buffer as the list of its bytes. A fetched buffer comes from
// the test's own realm, so buffers are told by their tag rather than by instanceof.
function received(page) {
  return page.json(`got.map((m) => (Object.prototype.toString.call(m) === '[object ArrayBuffer]'
    ? { bytes: Array.from(new Uint8Array(m)) } : m))`);
}

function channelPage() {
  const page = createPage();
  const id = page.run(`globalThis.got = [];
    globalThis.channel = new window.__SHELL__.core.Channel((m) => got.push(m));
    channel.id`);
  return { page, id };
}

describe('scripts the shell sends on a channel', () => {
  test('inline messages, bytes as buffers and the end record arrive in index order, then the channel is gone', () => {
    const { page, id } = channelPage();
    const scripts = channelScripts([
      { id, index: 1, bytes: [0, 7, 255] },
      { id, index: 0, json: '{"a":[1,"x\'y\\\\"]}' },
      { id, index: 3, end: true },
      { id, index: 2, json: '"two"' },
    ]);
    for (const script of scripts) page.run(script);
    assert.deepEqual(received(page), [{ a: [1, "x'y\\"] }, { bytes: [0, 7, 255] }, 'two']);
    assert.equal(page.run(`window.__SHELL_INTERNALS__.callbacks.has(${id})`), false);
    assert.deepEqual(page.warnings, []);
  });

  test('a queued message is fetched once by its data id and takes its place in the order', async () => {
    const { page, id } = channelPage();
    const scripts = channelScripts([
      { id, index: 0, fetch: 42 },
      { id, index: 1, json: '2' },
      { id, index: 2, end: true },
    ]);
    for (const script of scripts) page.run(script);
    assert.equal(page.requests.length, 1);
    const [request] = page.requests;
    assert.equal(request.url, 'ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch');
    assert.equal(request.headers.get('Shell-Channel-Id'), '42');
    assert.deepEqual(received(page), []);
    request.respond('{"big":true}', { headers: OK_JSON });
    await settle();
    assert.deepEqual(received(page), [{ big: true }, 2]);
    assert.equal(page.run(`window.__SHELL_INTERNALS__.callbacks.has(${id})`), false);
    assert.deepEqual(page.errors, []);
  });

  test("a posted message's answer reaches its callback as it is, inline or fetched", async () => {
    const page = createPage();
    const id = page.run(`globalThis.got = [];
      window.__SHELL_INTERNALS__.transformCallback((m) => got.push(m))`);
    const scripts = channelScripts([
      { id, json: '[1,{"k":null}]' },
      { id, bytes: [1, 2] },
      { id, fetch: 7 },
      { id, fetch: 8 },
    ]);
    for (const script of scripts) page.run(script);
    assert.deepEqual(
      page.requests.map((request) => request.headers.get('Shell-Channel-Id')),
      ['7', '8'],
    );
    page.requests[0].respond('{"large":1}', { headers: OK_JSON });
    page.requests[1].respond(new Uint8Array([9, 8, 7]), { headers: OK_BYTES });
    await settle();
    assert.deepEqual(received(page), [
      [1, { k: null }],
      { bytes: [1, 2] },
      { large: 1 },
      { bytes: [9, 8, 7] },
    ]);
  });

  test('a failed fetch is reported on the console and nothing reaches the callback', async () => {
    const { page, id } = channelPage();
    for (const script of channelScripts([{ id, index: 0, fetch: 3 }])) page.run(script);
    page.requests[0].respond('"data not found"', {
      headers: { 'Shell-Response': 'error', 'Content-Type': 'application/json' },
    });
    await settle();
    assert.deepEqual(received(page), []);
    assert.equal(page.errors.length, 1);
  });
});
