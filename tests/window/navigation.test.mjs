// Navigations to addresses the web view cannot show: the shell's page stays where it is, an
// address the opener's scope admits goes to the default handler when the user asked for it,
// and nothing else starts a program. The default handlers are a recorder program.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { recorded, recorderHome, Shell } from './harness.mjs';

describe('navigations the web view cannot show', { timeout: 90000 }, () => {
  let shell;
  let recorder;

  // Clicks an element as the user would; the click is a user gesture.
  async function click(selector) {
    const element = await shell.session('POST', '/element', { using: 'css selector', value: selector });
    await shell.session('POST', `/element/${Object.values(element)[0]}/click`, {});
  }

  // The page is still the one the test set up: same address, same document.
  async function assertPageStayed() {
    assert.deepEqual(await shell.execute('return [location.href, window.marker]'), ['shell://localhost/', 'kept']);
  }

  before(async () => {
    recorder = recorderHome();
    shell = await Shell.launch({ dataHome: recorder.home, env: { XDG_CONFIG_HOME: recorder.config } });
    await shell.execute(`window.marker = 'kept';
      document.body.insertAdjacentHTML('afterbegin', \`
        <a id="mail" href="mailto:someone@example.test?subject=Hi%20there">mail</a>
        <a id="sms" href="sms:+49301234567">sms</a>
        <a id="unknown" href="steam://run/1">unknown</a>
        <button id="call" onclick="location.href = 'tel:+49301234567'">call</button>\`);`);
  });
  after(async () => shell?.close());

  test('a click on a mail link opens the mail program and the page stays', async () => {
    await click('#mail');
    assert.deepEqual(await recorded(recorder.record, 1), ['mailto:someone@example.test?subject=Hi%20there']);
    await assertPageStayed();
  });

  test('a location change made by a click opens the telephone program', async () => {
    await click('#call');
    assert.deepEqual((await recorded(recorder.record, 2)).slice(1), ['tel:+49301234567']);
    await assertPageStayed();
  });

  test('schemes outside the scope and unknown schemes are ignored', async () => {
    await click('#sms');
    await click('#unknown');
    await assertPageStayed();
  });

  test('navigations nobody clicked for start nothing, from the page or from a frame', async () => {
    await shell.execute(`setTimeout(() => { location.href = 'mailto:timer@example.test'; }, 0);
      const frame = document.createElement('iframe');
      frame.srcdoc = "<script>location.href = 'tel:+1555'<\\/script>";
      document.body.append(frame);
      const direct = document.createElement('iframe');
      direct.src = 'mailto:frame@example.test';
      document.body.append(direct);`);
    await sleep(1500);
    await assertPageStayed();
    // Only the two clicked addresses were ever handed over.
    assert.deepEqual(await recorded(recorder.record, 3, 1000), [
      'mailto:someone@example.test?subject=Hi%20there',
      'tel:+49301234567',
    ]);
  });
});
