// What a frame of another origin can do to the bridge with large and refused calls: requests
// with a wrong key end as network errors and give back their memory, large bodies and posted
// texts are refused or answered while the page's own calls keep being answered, and posted
// messages keep their order.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';

import { inPage, Shell } from './harness.mjs';

const MiB = 1024 * 1024;
const greeting = (name) => `Hello, ${name}! You've been greeted from the shell!`;

// The frame answers the top page's orders: send requests to the bridge, or post texts to the
// message handler directly, as any page can.
const framePage = `<!DOCTYPE html><script>
  window.addEventListener('message', async (event) => {
    const order = event.data;
    let reply;
    if (order.kind === 'requests') {
      const body = new Uint8Array(order.size).fill(0x78);
      const send = () => fetch('ipc://localhost/greet', { method: 'POST', body, headers: {
          'Content-Type': order.type, 'Shell-Invoke-Key': order.key, 'Shell-Callback': '1', 'Shell-Error': '2' } })
        .then(async (r) => 'answered ' + r.status + ' ' + (await r.text()).slice(0, 80), (e) => 'rejected ' + e.name);
      reply = await Promise.all(Array.from({ length: order.count }, send));
    } else if (order.kind === 'post') {
      for (const text of order.texts)
        window.webkit.messageHandlers.ipc.postMessage(text.fill ? text.fill.repeat(text.times) : text);
      reply = 'posted';
    }
    parent.postMessage({ reply }, '*');
  });
  parent.postMessage({ ready: true }, '*');
</script>`;

function residentKiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith('VmRSS:'));
  return Number(line.split(/\s+/)[1]);
}

// Waits until the process's resident memory is within `slackKiB` of `baseKiB`; the last
// reading either way. Pages are given back as the UI thread finishes each refused request.
async function settledResident(pid, baseKiB, slackKiB) {
  let now = residentKiB(pid);
  for (let i = 0; i < 100 && now > baseKiB + slackKiB; ++i) {
    await sleep(200);
    now = residentKiB(pid);
  }
  return now;
}

describe('a frame of another origin under load', { timeout: 300000 }, () => {
  let shell;
  let server;
  let frameOrigin;

  before(async () => {
    server = createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(framePage);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    frameOrigin = `http://127.0.0.1:${server.address().port}`;
    // A sanitizer build would otherwise hold freed memory back for a while to catch late uses.
    const asan = [process.env.ASAN_OPTIONS, 'quarantine_size_mb=0'].filter(Boolean).join(':');
    shell = await Shell.launch({ env: { ASAN_OPTIONS: asan } });
    assert.ok(shell.pid, 'the shell process was found');
    await inPage(shell, `
      const frame = document.createElement('iframe');
      frame.src = arguments[0] + '/';
      window.frameOrders = (order) => new Promise((resolve) => {
        const listen = (event) => {
          if (event.source !== frame.contentWindow || !('reply' in event.data)) return;
          window.removeEventListener('message', listen);
          resolve(event.data.reply);
        };
        window.addEventListener('message', listen);
        frame.contentWindow.postMessage(order, '*');
      });
      await new Promise((resolve) => {
        window.addEventListener('message', (event) => event.data?.ready && resolve(), { once: true });
        document.body.append(frame);
      });`, frameOrigin);
  });
  after(async () => {
    await shell?.close();
    server?.close();
  });

  const order = (value) => inPage(shell, 'return await window.frameOrders(arguments[0]);', value);
  const greet = (name) => inPage(shell, `return await __SHELL_INTERNALS__.invoke('greet', { name: arguments[0] });`, name);

  test('requests with a wrong key fail and give their memory back', async (t) => {
    const requests = { kind: 'requests', type: 'application/octet-stream', key: 'AAAAAAAAAAAAAAAAAAAA' };
    // A first round settles what the process keeps for itself after such requests.
    assert.deepEqual(await order({ ...requests, count: 2, size: MiB }), ['rejected TypeError', 'rejected TypeError']);
    const base = residentKiB(shell.pid);

    const outcomes = await order({ ...requests, count: 16, size: 32 * MiB });
    assert.deepEqual(outcomes, Array(16).fill('rejected TypeError'));
    const settled = await settledResident(shell.pid, base, 16 * 1024);
    t.diagnostic(`resident memory: ${base} KiB before, ${settled} KiB after`);
    assert.ok(settled <= base + 16 * 1024, `resident ${settled} KiB after, ${base} KiB before`);
    assert.equal(await greet('World'), greeting('World'));
  });

  test('large bodies are refused or dropped by the rules, and the page is still answered', async () => {
    const key = 'AAAAAAAAAAAAAAAAAAAA';
    const [over] = await order({ kind: 'requests', type: 'application/octet-stream', key, count: 1, size: 64 * MiB + 1 });
    assert.equal(over, 'answered 500 request body is larger than 64 MiB');
    // Text that is not JSON: refused with the parser's text before the key is looked at.
    const [unparsable] = await order({ kind: 'requests', type: 'application/json', key, count: 1, size: 8 * MiB });
    assert.match(unparsable, /^answered 500 \[json\.exception\.parse_error\.101\]/);
    assert.equal(await greet('World'), greeting('World'));
  });

  test('posted texts are refused in the order they came, and the page is still answered', async () => {
    await inPage(shell, `
      window.consoleErrors = [];
      const error = console.error;
      console.error = (...a) => { window.consoleErrors.push(String(a[0]).slice(0, 120)); error(...a); };`);
    const texts = [
      { fill: 'x', times: 60 * MiB },  // not JSON
      '{"cmd":',  // cut short
      { fill: 'y', times: 64 * MiB + 1 },  // over the cap, never read
      '[]',  // JSON, but no message
    ];
    assert.equal(await order({ kind: 'post', texts }), 'posted');
    assert.equal(await greet('after'), greeting('after'));
    const errors = await inPage(shell, `
      while (window.consoleErrors.length < 4) await new Promise((r) => setTimeout(r, 50));
      return window.consoleErrors;`);
    const expected = [
      /^JSON error: \[json\.exception\.parse_error\.101\] parse error at line 1, column 1:/,
      /^JSON error: \[json\.exception\.parse_error\.101\] parse error at line 1, column 8:/,
      /^posted message is larger than 64 MiB$/,
      /^JSON error: invalid type: expected a message object$/,
    ];
    assert.equal(errors.length, expected.length, errors.join('\n'));
    errors.forEach((error, i) => assert.match(error, expected[i]));
  });
});

describe('the posted-message path with large calls', { timeout: 120000 }, () => {
  let shell;

  before(async () => {
    shell = await Shell.launch();
    // This page's policy blocks requests to the bridge's scheme, so every call is posted.
    await shell.session('POST', '/url', { url: 'shell://localhost/connect-self.html' });
  });
  after(async () => {
    await shell?.close();
  });

  test('a posted call of megabytes arrives whole, surrogate pairs and all', async () => {
    // Text of this size is taken from the script engine in slices; each name puts the pairs
    // on the other side of a slice's end.
    for (const lead of ['', 'a']) {
      const result = await inPage(shell, `
        const name = arguments[0] + '\u00e9\u{1F600}'.repeat(1 << 20);
        const reply = await __SHELL_INTERNALS__.invoke('greet', { name });
        return reply === "Hello, " + name + "! You've been greeted from the shell!" ? 'same' : reply.length;`, lead);
      assert.equal(result, 'same');
    }
  });
});
