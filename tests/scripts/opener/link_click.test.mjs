// The link-click script in a small DOM fake: which clicks it sends to the system's opener.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

const source = readFileSync(
  join(process.env.SHELL_SOURCE_DIR ?? process.cwd(), 'src/scripts/opener/link_click.js'),
  'utf8',
);

const kBase = 'shell://localhost/courses/';

function element(nodeName, attributes = {}) {
  return { nodeName, ...attributes };
}

// An anchor whose href reads back absolute, as a document's anchors do.
function link(href, target = '') {
  return {
    nodeName: 'A',
    target,
    get href() {
      return href === '' ? '' : new URL(href, kBase).href;
    },
  };
}

// A page with the script installed the way the shell installs it; returns what it invoked.
function page() {
  const listeners = [];
  const invoked = [];
  const window = {
    origin: 'shell://localhost',
    addEventListener(type, listener, options) {
      assert.equal(type, 'click');
      assert.ok(!options || options === false || options.capture !== true, 'bubbling phase');
      listeners.push(listener);
    },
    __SHELL_INTERNALS__: {
      invoke(command, args) {
        invoked.push({ command, args: JSON.parse(JSON.stringify(args)) });
        return new Promise(() => {});
      },
    },
  };
  window.top = window;
  const wrapped =
    "if (window === window.top || window.origin === 'shell://localhost') { " +
    '(function () { ' + source + ' })();' +
    ' }';
  vm.runInNewContext(wrapped, { window, URL });

  function click(path, init = {}) {
    const event = {
      button: 0,
      ctrlKey: false,
      shiftKey: false,
      altKey: false,
      metaKey: false,
      defaultPrevented: false,
      ...init,
      composedPath: () => [...path, window],
      preventDefault() {
        this.defaultPrevented = true;
      },
    };
    for (const listener of listeners) listener.call(window, event);
    return event;
  }
  return { click, invoked };
}

test('a new-window web link goes to the opener with its absolute URL', () => {
  const { click, invoked } = page();
  const event = click([link('https://Example.test/a/./b?q=1', '_blank')]);
  assert.equal(event.defaultPrevented, true);
  assert.deepEqual(invoked, [
    { command: 'plugin:opener|open_url', args: { url: 'https://example.test/a/b?q=1' } },
  ]);
});

test('a same-window link is diverted only with Ctrl or Shift', () => {
  const { click, invoked } = page();
  assert.equal(click([link('https://example.test/')]).defaultPrevented, false);
  assert.equal(invoked.length, 0);
  for (const modifier of ['ctrlKey', 'shiftKey']) {
    assert.equal(click([link('https://example.test/')], { [modifier]: true }).defaultPrevented, true);
  }
  assert.equal(invoked.length, 2);
});

test('Alt, Meta, other buttons and cancelled clicks are never diverted', () => {
  const { click, invoked } = page();
  const cases = [{ altKey: true }, { metaKey: true }, { button: 1 }, { button: 2 },
    { defaultPrevented: true }, { ctrlKey: true, altKey: true }];
  for (const init of cases) click([link('https://example.test/', '_blank')], init);
  assert.equal(invoked.length, 0);
});

test('a click inside a link finds it through the composed path, across a shadow root', () => {
  const { click, invoked } = page();
  const image = element('IMG');
  const span = element('span');
  const anchor = link('mailto:someone@example.test', '_blank');
  const shadowRoot = element('#document-fragment');
  const host = element('MY-CARD');
  click([image, span, anchor, shadowRoot, host, element('BODY'), element('HTML'),
    element('#document')]);
  // A lower-case node name, as elements of other namespaces have, counts as well.
  click([element('svg'), { ...link('tel:+123', '_blank'), nodeName: 'a' }]);
  assert.deepEqual(invoked.map((call) => call.args.url),
    ['mailto:someone@example.test', 'tel:+123']);
});

test('other schemes, bad URLs, empty hrefs and clicks outside links are left alone', () => {
  const { click, invoked } = page();
  for (const path of [
    [link('ftp://example.test/f', '_blank')],
    [link('javascript:void(0)', '_blank')],
    [{ nodeName: 'A', target: '_blank', href: 'http://[bad' }],
    [link('', '_blank')],
    [element('DIV'), element('BODY')],
    [],
  ]) {
    assert.equal(click(path, { ctrlKey: true }).defaultPrevented, false);
  }
  assert.equal(invoked.length, 0);
});
