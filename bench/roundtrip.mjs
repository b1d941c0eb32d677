// Page-to-native-to-page round trips in the real window: 2000 sequential invoke("greet")
// calls beside 2000 bare fetches of a constant reply from a custom scheme (the preflight
// answer of the "ipc" scheme), the floor any bridge call stands on.
// Usage (under Xvfb): node roundtrip.mjs <shell binary> [count]

import { Shell } from '../tests/window/harness.mjs';

const [binary, countText = '2000'] = process.argv.slice(2);
const shell = await Shell.launch({ program: binary });
try {
  const result = await shell.executeAsync(`const done = arguments[arguments.length - 1];
    const count = arguments[0];
    const stats = (times) => { times.sort((a, b) => a - b);
      return { median: times[Math.floor(times.length / 2)], p99: times[Math.floor(times.length * 0.99)] }; };
    (async () => {
      for (let i = 0; i < 50; ++i) { await __SHELL_INTERNALS__.invoke('greet', { name: 'warm' }); await fetch('ipc://localhost/x', { method: 'OPTIONS' }); }
      // The page's clock has a coarse resolution, so calls are timed in batches of ten and
      // each batch gives the mean of its calls.
      const timed = async (call) => {
        const times = [];
        for (let batch = 0; batch < count / 10; ++batch) {
          const start = performance.now();
          for (let i = 0; i < 10; ++i) await call();
          times.push((performance.now() - start) / 10);
        }
        return times;
      };
      const greet = await timed(() => __SHELL_INTERNALS__.invoke('greet', { name: 'World' }));
      const bare = await timed(async () => (await fetch('ipc://localhost/x', { method: 'OPTIONS' })).arrayBuffer());
      return { greet: stats(greet), bare: stats(bare) };
    })().then(done, (e) => done({ error: String(e) }));`, Number(countText));
  if (result.error) throw new Error(result.error);
  const line = (name, s) => `${name.padEnd(28)} median ${s.median.toFixed(3)} ms   p99 ${s.p99.toFixed(3)} ms (per call, batches of 10)`;
  console.log(line('invoke("greet")', result.greet));
  console.log(line('bare custom-scheme fetch', result.bare));
  console.log(`ratio (median): ${(result.greet.median / result.bare.median).toFixed(2)}`);
} finally {
  await shell.close();
}
