// `make bench`: every figure of the shell beside its bare counterpart, measured in this run,
// printed as one table. Runs under Xvfb (bench/run-all starts it).
// Usage: node table.mjs <build folder> [figure names...]   (names: startup serving bridge
// hostile native; all by default). BENCH_SCALE=0.2 shortens every figure for a quick look.

import { execFileSync } from 'node:child_process';
import { join, resolve } from 'node:path';

import { bridgeFigures } from './bridge.mjs';
import { hostileFigures } from './hostile.mjs';
import { servingFigures } from './serving.mjs';
import { startupFigures } from './startup.mjs';

const [buildArg, ...wanted] = process.argv.slice(2);
const build = resolve(buildArg);
const source = resolve(import.meta.dirname, '..');
const scale = Number(process.env.BENCH_SCALE ?? 1);
const count = (n) => Math.max(2, Math.round(n * scale));
const benchBinary = join(build, 'bench/tarnivo_bench');
const bareBinary = join(build, 'bench/bare_webkit');

function nativeDispatch() {
  const output = execFileSync(join(build, 'bench/bridge_bench'),
    ['--benchmark_filter=BM_(BridgeGreet|BareReply)$', '--benchmark_format=json',
     '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'], { encoding: 'utf8' });
  const micro = (name) => {
    const run = JSON.parse(output).benchmarks.find((b) => b.run_name === name && b.aggregate_name === 'median');
    return run.cpu_time / (run.time_unit === 'ns' ? 1000 : 1);
  };
  const greet = micro('BM_BridgeGreet');
  const bare = micro('BM_BareReply');
  return [{
    figure: 'native dispatch of one greet request (bridge_bench)',
    shell: `${greet.toFixed(2)} µs`,
    bare: `${bare.toFixed(2)} µs (constant reply)`,
    ratio: { ratio: greet / bare },
    goal: '≤ 1.5 µs',
    met: greet <= 1.5,
    samples: 'medians of 5 repetitions',
  }];
}

const figures = {
  startup: () => startupFigures({ shellBinary: join(build, 'src/tarnivo'), bareBinary,
                                  pageFolder: join(source, 'expo-dist'), runs: count(10) }),
  serving: () => servingFigures({ shellBinary: benchBinary, bareBinary, siteFolder: join(build, 'bench/bench_site'),
                                  pairs: count(40) }),
  bridge: () => bridgeFigures({ benchBinary, smallPairs: count(100), largePairs: count(15), eventRounds: count(2) }),
  hostile: () => hostileFigures({ benchBinary, bareBinary, siteFolder: join(build, 'bench/bench_site'),
                                  rounds: count(6) }),
  native: nativeDispatch,
};

const rows = [];
for (const name of wanted.length ? wanted : Object.keys(figures)) {
  const started = Date.now();
  rows.push(...(await figures[name]()));
  process.stderr.write(`bench: ${name} done in ${((Date.now() - started) / 1000).toFixed(0)} s\n`);
}

const ratioText = (row) => {
  if (row.difference) return row.difference;
  if (!row.ratio) return '—';
  const { ratio, low, high } = row.ratio;
  return low === undefined ? `${ratio.toFixed(2)}×` : `${ratio.toFixed(2)}× (${low.toFixed(2)}–${high.toFixed(2)})`;
};
const columns = [
  ['figure', (r) => r.figure],
  ['tarnivo', (r) => r.shell],
  ['bare', (r) => r.bare],
  ['ratio (middle half)', ratioText],
  ['goal', (r) => r.goal ?? '—'],
  ['met', (r) => (r.goal === undefined ? '—' : r.met ? 'yes' : 'no')],
  ['samples', (r) => r.samples],
];
const cells = [columns.map(([title]) => title), ...rows.map((row) => columns.map(([, cell]) => String(cell(row))))];
const widths = columns.map((_, i) => Math.max(...cells.map((line) => [...line[i]].length)));
const line = (values) => `| ${values.map((v, i) => v + ' '.repeat(widths[i] - [...v].length)).join(' | ')} |`;
console.log(line(cells[0]));
console.log(`|${widths.map((w) => '-'.repeat(w + 2)).join('|')}|`);
for (const values of cells.slice(1)) console.log(line(values));
