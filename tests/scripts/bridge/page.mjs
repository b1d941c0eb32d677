// A page for the bridge scripts: the real filled script set run in a vm context with small
// fakes for fetch, crypto, window.ipc, timers and the DOM events the scripts listen to.
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import vm from 'node:vm';

const buildDir = process.env.SHELL_BUILD_DIR;
if (!buildDir) {
  throw new Error('SHELL_BUILD_DIR must name the build folder');
}

export const dump = JSON.parse(
  execFileSync(path.join(buildDir, 'tests', 'scripts', 'dump_page_scripts'), { encoding: 'utf8' }),
);

export const PAGE_ORIGIN = 'shell://localhost';

// Elements the drag-region script can walk: tag, attributes and the path up to the document.
export class FakeElement {
  constructor(tagName, attributes = {}, parent = null) {
    this.tagName = tagName;
    this.attributes = attributes;
    this.parent = parent;
  }

  getAttribute(name) {
    return Object.hasOwn(this.attributes, name) ? this.attributes[name] : null;
  }
}

export class FakeEvent {
  constructor(type, fields = {}) {
    Object.assign(this, { type, defaultPrevented: false, stopped: false }, fields);
  }

  preventDefault() {
    this.defaultPrevented = true;
  }

  stopImmediatePropagation() {
    this.stopped = true;
  }

  composedPath() {
    const path = [];
    for (let node = this.target; node; node = node.parent) {
      path.push(node);
    }
    return path;
  }
}

class FakeEventTarget {
  constructor() {
    this.listeners = [];
  }

  addEventListener(type, listener, capture) {
    this.listeners.push({ type, listener, capture });
  }

  dispatch(event) {
    for (const { type, listener } of this.listeners) {
      if (type === event.type && !event.stopped) {
        listener(event);
      }
    }
    return event;
  }
}

// One pending reply per request; a test settles it with respond() or fail(). The options are
// read through a Request, as a browser's fetch reads them: member by member, prototype included.
function makeFetch(requests) {
  return (url, init) => {
    let settle;
    const promise = new Promise((resolve, reject) => {
      settle = { resolve, reject };
    });
    const read = new Request(url, init);
    requests.push({
      url,
      method: read.method,
      headers: read.headers,
      body: init.body,
      respond: (body, { status = 200, headers = {} } = {}) =>
        settle.resolve(new Response(body, { status, headers })),
      fail: (reason = new TypeError('Load failed')) => settle.reject(reason),
    });
    return promise;
  };
}

export function createPage({
  scripts = dump.set,
  readyState = 'loading',
  withIpc = true,
  // A class of the page's own by default, so that a page replacing its methods changes no other page.
  HeadersClass = class extends Headers {},
} = {}) {
  const requests = [];
  const posted = [];
  const warnings = [];
  const errors = [];
  const intervals = new Map();
  let nextTimer = 1;
  let nextRandom = 1000;

  const document = new FakeEventTarget();
  document.readyState = readyState;
  const context = vm.createContext({
    console: {
      log() {},
      warn: (...args) => warnings.push(args),
      error: (...args) => errors.push(args),
    },
    crypto: {
      getRandomValues(array) {
        for (let i = 0; i < array.length; i += 1) array[i] = nextRandom++;
        return array;
      },
    },
    fetch: makeFetch(requests),
    Headers: HeadersClass,
    URL,
    setInterval: (fn) => {
      const id = nextTimer++;
      intervals.set(id, fn);
      return id;
    },
    clearInterval: (id) => intervals.delete(id),
    document,
    HTMLElement: FakeElement,
  });
  vm.runInContext('globalThis.window = globalThis; window.top = window;', context);
  context.origin = PAGE_ORIGIN;
  const windowTarget = new FakeEventTarget();
  context.addEventListener = windowTarget.addEventListener.bind(windowTarget);
  if (withIpc) {
    vm.runInContext(
      'Object.defineProperty(window, "ipc", { value: Object.freeze({ postMessage: (s) => __posted(s) }) });',
      Object.assign(context, { __posted: (text) => posted.push(text) }),
    );
  }
  // Installed as the web view does: each script inside the frame guard.
  for (const script of scripts) {
    vm.runInContext(
      `if (window === window.top || window.origin === '${PAGE_ORIGIN}') {\n${script}\n}`,
      context,
    );
  }

  return {
    context,
    requests,
    posted,
    warnings,
    errors,
    document,
    window: windowTarget,
    run: (code) => vm.runInContext(code, context),
    // A page value copied into this realm, for deep comparisons.
    json: (expression) => JSON.parse(vm.runInContext(`JSON.stringify(${expression})`, context)),
    // Runs every waiting interval once, as if 50 ms had passed.
    tick: () => {
      for (const fn of [...intervals.values()]) fn();
    },
    intervalCount: () => intervals.size,
  };
}

// Lets pending promise reactions and response body reads run.
export async function settle() {
  for (let i = 0; i < 10; i += 1) {
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// The outcome of a page promise as a plain record, so a test can compare it.
export function outcome(promise) {
  return promise.then(
    (value) => ({ resolved: value }),
    (reason) => ({ rejected: reason }),
  );
}
