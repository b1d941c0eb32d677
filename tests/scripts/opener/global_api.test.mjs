// The opener's part of the global API: __SHELL__.opener and what its functions send.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import vm from 'node:vm';

const source = readFileSync(
  join(process.env.SHELL_SOURCE_DIR ?? process.cwd(), 'src/scripts/opener/global_api.js'),
  'utf8',
);

function page({ withShell = true } = {}) {
  const invoked = [];
  const window = {
    __SHELL_INTERNALS__: {
      async invoke(command, args) {
        invoked.push({ command, args: JSON.parse(JSON.stringify(args)) });
        return null;
      },
    },
  };
  if (withShell) window.__SHELL__ = { core: {} };
  vm.runInNewContext(source, { window });
  return { window, invoked };
}

test('opener is a read-only, hidden, fixed member of __SHELL__', () => {
  const { window } = page();
  const descriptor = Object.getOwnPropertyDescriptor(window.__SHELL__, 'opener');
  assert.equal(descriptor.writable, false);
  assert.equal(descriptor.enumerable, false);
  assert.equal(descriptor.configurable, false);
  assert.equal(descriptor.value, window.__SHELL_PLUGIN_OPENER__);
  assert.deepEqual(Object.keys(window.__SHELL__), ['core']);
  assert.deepEqual(Object.keys(descriptor.value).sort(), ['openPath', 'openUrl', 'revealItemInDir']);
});

test('without __SHELL__ nothing is defined', () => {
  const { window } = page({ withShell: false });
  assert.equal(window.__SHELL_PLUGIN_OPENER__, undefined);
  assert.equal(window.__SHELL__, undefined);
});

test('the functions send their commands, with no program for undefined or null', async () => {
  const { window, invoked } = page();
  const opener = window.__SHELL__.opener;
  assert.equal(await opener.openUrl('https://example.test'), undefined);
  await opener.openUrl('https://example.test', null);
  await opener.openUrl('https://example.test', 'firefox');
  await opener.openPath('/tmp', undefined);
  assert.equal(await opener.revealItemInDir('/tmp/a'), null);
  await opener.revealItemInDir(['/tmp/a', '/tmp/b']);
  assert.deepEqual(invoked, [
    { command: 'plugin:opener|open_url', args: { url: 'https://example.test' } },
    { command: 'plugin:opener|open_url', args: { url: 'https://example.test' } },
    { command: 'plugin:opener|open_url', args: { url: 'https://example.test', with: 'firefox' } },
    { command: 'plugin:opener|open_path', args: { path: '/tmp' } },
    { command: 'plugin:opener|reveal_item_in_dir', args: { paths: ['/tmp/a'] } },
    { command: 'plugin:opener|reveal_item_in_dir', args: { paths: ['/tmp/a', '/tmp/b'] } },
  ]);
});

test('a refusal rejects the call with its text', async () => {
  const { window } = page();
  window.__SHELL_INTERNALS__.invoke = async () => {
    throw 'Not allowed to open url ftp://x';
  };
  await assert.rejects(window.__SHELL__.opener.openUrl('ftp://x'), (e) => e === 'Not allowed to open url ftp://x');
});
