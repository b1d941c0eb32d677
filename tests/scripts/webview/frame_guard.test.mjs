// The frame guard: the page scripts, which carry the invoke key, run in every top-level
// document and in every frame of the shell's origin, and in no other frame.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { dump } from '../bridge/page.mjs';

// The first page script is the marker, which needs nothing but the window.
const guardedMarker = dump.document_start[1];

// A document of the given origin, top-level or in a frame; true when the marker ran in it.
function markerRuns({ top, origin }) {
  const context = vm.createContext({});
  vm.runInContext('globalThis.window = globalThis;', context);
  context.origin = origin;
  context.top = top ? context : {};
  vm.runInContext(guardedMarker, context);
  return vm.runInContext('window.isShell === true', context);
}

test('the first guarded script is the marker, guarded', () => {
  assert.ok(dump.set[0].includes("'isShell'"));
  assert.ok(guardedMarker.includes(dump.set[0]));
  assert.notEqual(guardedMarker, dump.set[0]);
});

test('page scripts run in top documents and frames of the shell, not in other frames', () => {
  const cases = [
    { name: 'the shell page', top: true, origin: 'shell://localhost', runs: true },
    { name: 'a remote page the view was led to', top: true, origin: 'https://example.com', runs: true },
    { name: 'a srcdoc frame of the shell page', top: false, origin: 'shell://localhost', runs: true },
    { name: 'a frame of another site', top: false, origin: 'https://evil.example', runs: false },
    { name: 'a data: frame', top: false, origin: 'null', runs: false },
    { name: 'a frame of a look-alike origin', top: false, origin: 'shell://localhost.evil', runs: false },
    { name: 'a frame of a local server', top: false, origin: 'http://shell.localhost:8080', runs: false },
  ];
  for (const { name, top, origin, runs } of cases) {
    assert.equal(markerRuns({ top, origin }), runs, name);
  }
});
