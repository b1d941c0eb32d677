import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { createPage, FakeElement, FakeEvent } from './page.mjs';

const DRAG = 'ipc://localhost/plugin%3Awindow%7Cstart_dragging';
const MAXIMIZE = 'ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize';
const ATTRIBUTE = 'data-shell-drag-region';

// Builds a chain from the outermost element inwards; the last one is the event's target.
function chain(...entries) {
  let parent = null;
  for (const entry of entries) {
    parent = entry === 'text' ? { parent } : new FakeElement(entry[0], entry[1] || {}, parent);
  }
  return parent;
}

const region = (value) => ['DIV', { [ATTRIBUTE]: value }];

describe('drag regions', () => {
  const cases = [
    { name: 'deep region, single click', path: [region('deep')], expect: DRAG },
    { name: 'deep region, double click', path: [region('deep')], detail: 2, expect: MAXIMIZE },
    { name: 'inside a deep region', path: [region('deep'), ['SPAN']], expect: DRAG },
    { name: 'text node inside a deep region', path: [region('deep'), 'text'], expect: DRAG },
    { name: '"true" on the target', path: [region('true')], expect: DRAG },
    { name: 'empty value on the target', path: [region('')], expect: DRAG },
    { name: 'inside a "true" region', path: [region('true'), ['SPAN']], expect: null },
    { name: 'inside an empty-valued region', path: [region(''), ['SPAN']], expect: null },
    { name: '"false" inside a deep region', path: [region('deep'), region('false')], expect: null },
    { name: 'unknown value is passed over', path: [region('deep'), region('yes')], expect: DRAG },
    { name: 'no region at all', path: [['DIV'], ['SPAN']], expect: null },
    { name: 'button inside a region', path: [region('deep'), ['BUTTON']], expect: null },
    { name: 'span in a button in a region', path: [region('deep'), ['BUTTON'], ['SPAN']], expect: null },
    { name: 'marked button', path: [['BUTTON', { [ATTRIBUTE]: '' }]], expect: DRAG },
    ...['A', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'].map((tag) => ({
      name: `${tag} inside a region`,
      path: [region('deep'), [tag]],
      expect: null,
    })),
    { name: 'tabindex 0', path: [region('deep'), ['DIV', { tabindex: '0' }]], expect: null },
    { name: 'tabindex -1', path: [region('deep'), ['DIV', { tabindex: '-1' }]], expect: DRAG },
    { name: 'contenteditable', path: [region('deep'), ['DIV', { contenteditable: '' }]], expect: null },
    {
      name: 'contenteditable false',
      path: [region('deep'), ['DIV', { contenteditable: 'false' }]],
      expect: DRAG,
    },
    ...['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'].map(
      (role) => ({ name: `role ${role}`, path: [region('deep'), ['DIV', { role }]], expect: null }),
    ),
    { name: 'role presentation', path: [region('deep'), ['DIV', { role: 'presentation' }]], expect: DRAG },
    { name: 'secondary button', path: [region('deep')], button: 2, expect: null },
    { name: 'triple click', path: [region('deep')], detail: 3, expect: null },
  ];

  for (const { name, path, detail = 1, button = 0, expect } of cases) {
    test(name, () => {
      const page = createPage();
      const event = page.document.dispatch(
        new FakeEvent('mousedown', { button, detail, target: chain(...path) }),
      );
      assert.deepEqual(
        page.requests.map((r) => r.url),
        expect ? [expect] : [],
      );
      assert.equal(event.defaultPrevented, Boolean(expect));
      assert.equal(event.stopped, Boolean(expect));
    });
  }
});

describe('developer-tools hotkey', () => {
  const DEVTOOLS = 'ipc://localhost/plugin%3Awebview%7Cinternal_toggle_devtools';
  const keys = [
    { keys: { ctrlKey: true, shiftKey: true, code: 'KeyI' }, expect: [DEVTOOLS] },
    { keys: { ctrlKey: true, code: 'KeyI' }, expect: [] },
    { keys: { shiftKey: true, code: 'KeyI' }, expect: [] },
    { keys: { ctrlKey: true, shiftKey: true, code: 'KeyJ' }, expect: [] },
  ];

  function press(page, keys) {
    page.document.dispatch(new FakeEvent('keydown', keys));
    return page.requests.map((r) => r.url);
  }

  for (const { keys: held, expect } of keys) {
    test(`keys ${JSON.stringify(held)}`, () => {
      const page = createPage({ readyState: 'complete' });
      assert.deepEqual(press(page, held), expect);
    });
  }

  test('a loading document gets the listener at DOMContentLoaded, in the capture phase', () => {
    const page = createPage({ readyState: 'loading' });
    assert.deepEqual(press(page, { ctrlKey: true, shiftKey: true, code: 'KeyI' }), []);
    const waiting = page.window.listeners.filter((l) => l.type === 'DOMContentLoaded');
    assert.equal(waiting.length, 1);
    assert.equal(waiting[0].capture, true);
    page.window.dispatch(new FakeEvent('DOMContentLoaded'));
    assert.deepEqual(press(page, { ctrlKey: true, shiftKey: true, code: 'KeyI' }), [DEVTOOLS]);
  });
});
