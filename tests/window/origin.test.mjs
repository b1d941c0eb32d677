// Only shell://localhost is the shell's. A page that another program serves on a "*.localhost"
// name (WebKit sends them all to 127.0.0.1) is a remote page, and other hosts of the shell's
// scheme get nothing.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { inPage, recorded, recorderHome, Shell } from './harness.mjs';

describe('the page origin', { timeout: 90000 }, () => {
  let shell;
  let server;
  let recorder;
  let port;

  before(async () => {
    server = createServer((request, response) => {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!DOCTYPE html><title>loopback</title><p>a page of another program</p>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    port = server.address().port;
    recorder = recorderHome();
    shell = await Shell.launch({ dataHome: recorder.home, env: { XDG_CONFIG_HOME: recorder.config } });
  });
  after(async () => {
    await shell?.close();
    server?.close();
  });

  test('a loopback server on shell.localhost gets the refusals of a remote page and opens nothing', async () => {
    const address = `http://shell.localhost:${port}/`;
    await shell.session('POST', '/url', { url: address });
    assert.equal(await shell.url(), address);
    const calls = [
      ['greet', { name: 'World' }],
      ['plugin:opener|open_url', { url: 'https://example.test/from-loopback' }],
      ['plugin:opener|reveal_item_in_dir', { paths: ['/tmp'] }],
      ['plugin:window|inner_size', {}],
      ['plugin:app|version', {}],
    ];
    for (const [cmd, args] of calls) {
      const result = await inPage(shell, 'return await __SHELL_INTERNALS__.invoke(arguments[0], arguments[1]);', cmd, args);
      assert.deepEqual(result, { rejected: `Command ${cmd} not allowed by ACL` }, cmd);
    }
    await sleep(1000);
    assert.deepEqual(await recorded(recorder.record, 1, 0), []);
  });

  test('other hosts of the shell scheme get an empty page, never the front end', async () => {
    for (const address of ['shell://localhostcourses/', 'shell://other/x', 'shell://LOCALHOST/', 'shell://localhost:80/']) {
      await shell.session('POST', '/url', { url: address });
      const page = await shell.execute('return [document.title, document.documentElement.textContent]');
      assert.deepEqual(page, ['', ''], address);
    }
    await shell.session('POST', '/url', { url: 'shell://localhost/' });
    assert.equal(await shell.execute('return document.title'), 'window test page');
  });
});
