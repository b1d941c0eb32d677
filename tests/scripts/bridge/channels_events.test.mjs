import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { describe, test } from 'node:test';

import { createPage, outcome } from './page.mjs';

const OK_JSON = { 'Shell-Response': 'ok', 'Content-Type': 'application/json' };

function channelPage() {
  const page = createPage();
  const id = page.run(`globalThis.got = [];
    globalThis.channel = new window.__SHELL__.core.Channel((m) => got.push(m));
    channel.id`);
  const deliver = (record) =>
    page.run(`window.__SHELL_INTERNALS__.runCallback(${id}, ${JSON.stringify(record)})`);
  const registered = () => page.run(`window.__SHELL_INTERNALS__.callbacks.has(${id})`);
  return { page, id, deliver, registered };
}

describe('channels', () => {
  test('a channel goes into a payload as its channel text', () => {
    const { page, id } = channelPage();
    page.run("window.__SHELL_INTERNALS__.invoke('cmd', { onEvent: channel })");
    assert.equal(page.requests[0].body, `{"onEvent":"__CHANNEL__:${id}"}`);
    assert.equal(page.run('JSON.stringify(channel)'), `"__CHANNEL__:${id}"`);
  });

  test('messages arriving 2, 0, 1 reach the handler as 0, 1, 2', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 'c', index: 2 });
    deliver({ message: 'a', index: 0 });
    assert.deepEqual(page.json('got'), ['a']);
    deliver({ message: 'b', index: 1 });
    assert.deepEqual(page.json('got'), ['a', 'b', 'c']);
    assert.equal(registered(), true);
  });

  test('an early end record waits for the messages before it', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 0, index: 0 });
    deliver({ message: 1, index: 1 });
    deliver({ end: true, index: 3 });
    assert.equal(registered(), true);
    deliver({ message: 2, index: 2 });
    assert.deepEqual(page.json('got'), [0, 1, 2]);
    assert.equal(registered(), false);
  });

  test('an end record in sequence removes the channel at once', () => {
    const { page, deliver, registered } = channelPage();
    deliver({ message: 'only', index: 0 });
    deliver({ end: true, index: 1 });
    assert.equal(registered(), false);
    deliver({ message: 'late', index: 1 });
    assert.deepEqual(page.json('got'), ['only']);
    assert.equal(page.warnings.length, 1);
  });
});

// The native side creates the registry on demand, as prototype-less read-only objects.
function addListener(page, event, eventId, handlerId) {
  page.run(`(() => {
    const name = '__internal_unstable_listeners_object_id__';
    if (!window[name]) Object.defineProperty(window, name, { value: Object.create(null) });
    const registry = window[name];
    if (!registry[${JSON.stringify(event)}]) {
      Object.defineProperty(registry, ${JSON.stringify(event)}, { value: Object.create(null) });
    }
    Object.defineProperty(registry[${JSON.stringify(event)}], ${eventId}, {
      value: { target: { kind: 'Any' }, handlerId: ${handlerId} },
      configurable: true,
    });
  })()`);
}

function emit(page, event, payload, ids) {
  page.run(`window.__internal_unstable_listeners_function_id__(
    { event: ${JSON.stringify(event)}, payload: ${JSON.stringify(payload)} }, ${JSON.stringify(ids)})`);
}

describe('events', () => {
  test('dispatch reaches each listed listener with its event id', () => {
    const page = createPage();
    const handler = page.run(`globalThis.got = [];
      window.__SHELL_INTERNALS__.transformCallback((e) => got.push(e))`);
    addListener(page, 'shell://resize', 7, handler);
    emit(page, 'shell://resize', { width: 1 }, [7, 8]);
    emit(page, 'shell://unknown', 1, [7]);
    assert.deepEqual(page.json('got'), [
      { event: 'shell://resize', payload: { width: 1 }, id: 7 },
    ]);
    assert.deepEqual(page.warnings, []);
  });

  test('listen registers a lasting handler; unlisten forgets it and tells the shell', async () => {
    const page = createPage();
    const stop = outcome(
      page.run(`globalThis.got = [];
        window.__SHELL__.event.listen('tick', (e) => got.push(e.payload))`),
    );
    const listenRequest = page.requests[0];
    assert.equal(listenRequest.url, 'ipc://localhost/plugin%3Aevent%7Clisten');
    const body = JSON.parse(listenRequest.body);
    assert.deepEqual(Object.keys(body), ['event', 'target', 'handler']);
    assert.equal(body.event, 'tick');
    assert.deepEqual(body.target, { kind: 'Any' });
    listenRequest.respond('5', { headers: OK_JSON });
    const { resolved: unlisten } = await stop;

    addListener(page, 'tick', 5, body.handler);
    emit(page, 'tick', 1, [5]);
    emit(page, 'tick', 2, [5]);
    assert.deepEqual(page.json('got'), [1, 2]);

    unlisten();
    const unlistenRequest = page.requests[1];
    assert.equal(unlistenRequest.url, 'ipc://localhost/plugin%3Aevent%7Cunlisten');
    assert.deepEqual(JSON.parse(unlistenRequest.body), { event: 'tick', eventId: 5 });
    assert.equal(page.run(`window.__SHELL_INTERNALS__.callbacks.has(${body.handler})`), false);
    // The record stays; an event still aimed at it only warns.
    assert.equal(page.run("5 in window.__internal_unstable_listeners_object_id__.tick"), true);
    emit(page, 'tick', 3, [5]);
    assert.deepEqual(page.json('got'), [1, 2]);
    assert.equal(page.warnings.length, 1);
  });

  test('unregisterListener ignores events and ids it does not know', () => {
    const page = createPage();
    page.run("window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('none', 1)");
    addListener(page, 'e', 1, 42);
    page.run("window.__SHELL_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', 2)");
    assert.deepEqual(page.warnings, []);
  });

  const emits = [
    {
      call: "emit('saved', { n: 1 })",
      url: 'ipc://localhost/plugin%3Aevent%7Cemit',
      body: { event: 'saved', payload: { n: 1 } },
    },
    {
      call: "emitTo('main', 'saved', 2)",
      url: 'ipc://localhost/plugin%3Aevent%7Cemit_to',
      body: { target: { kind: 'AnyLabel', label: 'main' }, event: 'saved', payload: 2 },
    },
  ];
  for (const { call, url, body } of emits) {
    test(call, () => {
      const page = createPage();
      page.run(`window.__SHELL__.event.${call}`);
      assert.equal(page.requests[0].url, url);
      assert.deepEqual(JSON.parse(page.requests[0].body), body);
    });
  }
});

// Scripts the native side writes for a page: `mode` names the kind (see dump_page_scripts).
function nativeScripts(mode, input) {
  const text = execFileSync(
    path.join(process.env.SHELL_BUILD_DIR, 'tests', 'scripts', 'dump_page_scripts'),
    [mode],
    { input: JSON.stringify(input), encoding: 'utf8' },
  );
  return JSON.parse(text);
}

// The scripts the event hub runs in a page, as the native side fills them.
const eventScripts = (records, dispatches = []) =>
  nativeScripts('event-scripts', { records, dispatches });

describe('scripts the shell runs for events', () => {
  test('one script adds the records of many listeners to a prototype-less, read-only registry', () => {
    const page = createPage();
    page.run(
      eventScripts([
        ['a', 1, 10, { kind: 'Any' }],
        ['b', 2, 11, { kind: 'Window', label: 'main' }],
        ['a', 3, 12, { kind: 'Any' }],
      ]).listen,
    );
    // The native side defines every level with defineProperty alone: nothing is enumerable.
    const registry = 'window.__internal_unstable_listeners_object_id__';
    const records = (event) =>
      page.json(`Object.fromEntries(Object.getOwnPropertyNames(${registry}.${event})
        .map((id) => [id, ${registry}.${event}[id]]))`);
    assert.deepEqual(page.json(`Object.getOwnPropertyNames(${registry})`), ['a', 'b']);
    assert.deepEqual(records('a'), {
      1: { target: { kind: 'Any' }, handlerId: 10 },
      3: { target: { kind: 'Any' }, handlerId: 12 },
    });
    assert.deepEqual(records('b'), { 2: { target: { kind: 'Window', label: 'main' }, handlerId: 11 } });
    assert.equal(page.run(`Object.getPrototypeOf(${registry})`), null);
    assert.equal(page.run(`Object.getPrototypeOf(${registry}.a)`), null);
    const descriptor = (owner, name) => page.run(`Object.getOwnPropertyDescriptor(${owner}, ${name})`);
    assert.equal(descriptor('window', "'__internal_unstable_listeners_object_id__'").writable, false);
    assert.equal(descriptor(registry, "'a'").writable, false);
    assert.equal(descriptor(`${registry}.a`, '1').configurable, true);
    // A later script adds to the same registry and entries.
    page.run(eventScripts([['a', 4, 13, { kind: 'Any' }]]).listen);
    assert.deepEqual(Object.keys(records('a')), ['1', '3', '4']);
  });

  // A member named "__proto__" must arrive as an own member, never as the payload's prototype.
  const payloads = [
    { name: 'an ordinary payload', text: '{"n":1,"list":[1,"two",null]}' },
    { name: 'a member named __proto__', text: '{"__proto__":{"polluted":true},"n":1}' },
    { name: 'a nested member named __proto__', text: '{"list":[{"__proto__":{"polluted":true}}]}' },
    {
      name: 'a __proto__ member holding quotes and line breaks',
      text: `{"__proto__":"it's \\\\ \\"quoted\\"\\n\u2028 ok","k'":"v\\\\"}`,
    },
    { name: 'a text that reads __proto__', text: '{"said":"\\"__proto__\\"","name":"__proto__"}' },
    { name: 'a payload that is not an object', text: '[{"__proto__":[]}]' },
  ];
  // Every object in the received payload has the ordinary prototype.
  const plainObjects = `(() => {
    const plain = (v) => v === null || typeof v !== 'object' ||
      (Object.getPrototypeOf(v) === (Array.isArray(v) ? Array.prototype : Object.prototype) &&
       Object.values(v).every(plain));
    return plain(got[0].payload);
  })()`;
  for (const { name, text } of payloads) {
    test(`dispatch hands ${name} to the listener as the page sent it`, () => {
      const page = createPage();
      const handler = page.run(`globalThis.got = [];
        window.__SHELL_INTERNALS__.transformCallback((e) => got.push(e))`);
      const scripts = eventScripts(
        [['drop', 9, handler, { kind: 'Any' }]],
        [{ event: 'drop', payload: JSON.parse(text), ids: [9] }],
      );
      page.run(scripts.listen);
      page.run(scripts.dispatches[0]);
      assert.equal(page.run('got.length'), 1);
      assert.equal(page.run('got[0].event'), 'drop');
      assert.equal(page.run('got[0].id'), 9);
      // Compared as values: the native side keeps members in name order, not in the page's.
      assert.deepEqual(page.json('got[0].payload'), JSON.parse(text));
      assert.equal(page.run(plainObjects), true);
    });
  }
});

// The scripts that carry a reply's JSON text to a page callback, as the native side writes
// them for the given texts.
const replyScripts = (id, replies) => nativeScripts('reply-scripts', { id, replies });

describe('scripts that carry a reply to a callback', () => {
  // Texts a command may answer with, written by hand as a handler may give them: escaped
  // names and line breaks between tokens included.
  const replies = [
    { name: 'an ordinary reply', text: '{"n":1,"list":[1,"two",null]}' },
    { name: 'a member named __proto__', text: '{"__proto__":{"polluted":true},"n":1}' },
    { name: 'a nested member named __proto__', text: '[{"a":{"__proto__":[1]}}]' },
    {
      name: 'a __proto__ name written with escapes',
      text: '{"\\u005f_proto\\u005f_":{"polluted":true}}',
    },
    {
      name: 'a __proto__ member beside quotes and line breaks',
      text: `{"__proto__":"it's \\\\ \\"q\\"",\n"k'":\r\n"v"}`,
    },
  ];
  // Whether every object in the value of `expression` has the ordinary prototype.
  const plainObjects = (expression) => `(() => {
    const plain = (v) => v === null || typeof v !== 'object' ||
      (Object.getPrototypeOf(v) === (Array.isArray(v) ? Array.prototype : Object.prototype) &&
       Object.values(v).every(plain));
    return plain(${expression});
  })()`;
  for (const [index, { name, text }] of replies.entries()) {
    for (const form of ['callback', 'channel', 'indexed']) {
      test(`${form} script hands ${name} over as the command answered it`, () => {
        const page = createPage();
        const id = page.run(`globalThis.got = [];
          window.__SHELL_INTERNALS__.transformCallback((data) => got.push(data))`);
        page.run(replyScripts(id, replies.map((reply) => reply.text))[form][index]);
        const received = form === 'indexed' ? 'got[0].message' : 'got[0]';
        assert.equal(page.run('got.length'), 1);
        assert.deepEqual(page.json(received), JSON.parse(text));
        // A member named "__proto__" is an own member, and no object got another prototype.
        if (text.includes('proto')) {
          assert.equal(page.run(`JSON.stringify(${received}).includes('"__proto__"')`), true);
        }
        assert.equal(page.run(plainObjects(received)), true);
      });
    }
  }
});
