// The generated pack the window benches import: made once under build/bench
// (bench/make_pack_tree.py, then `zip -r -6`), and a helper that times a
// reference tool beside the program.
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "../tests/e2e/webdriver.mjs";

/** Runs a command to its end; the milliseconds it took. */
export function timed(command, args, options = {}) {
  const started = process.hrtime.bigint();
  const result = spawnSync(command, args, { stdio: ["ignore", "ignore", "inherit"], ...options });
  if (result.status !== 0) throw new Error(`${command} ${args.join(" ")} failed`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

/** The world folder "BigWorld" and its "BigWorld.mcworld" of `totalMiB` MiB in all, with two packs attached. */
export function benchWorld(totalMiB) {
  const cache = join(repoRoot, "build/bench", `world-v1-${totalMiB}`);
  const world = join(cache, "BigWorld.mcworld");
  if (!existsSync(world)) {
    rmSync(cache, { recursive: true, force: true });
    mkdirSync(cache, { recursive: true });
    timed("python3", [join(repoRoot, "bench/make_world_tree.py"), join(cache, "BigWorld"), totalMiB]);
    // A world file holds the world's own files at its top, as the game exports it.
    timed("zip", ["-r", "-q", "-6", world, "."], { cwd: join(cache, "BigWorld") });
  }
  return { folder: join(cache, "BigWorld"), zip: world };
}

/** The folder "BigPack" and its zip "BigPack.zip" of `files` files and `totalMiB` MiB in all. */
export function benchPack(totalMiB, files) {
  // "v3": language files as large as the game's (v2: the pack icon became a real PNG).
  const cache = join(repoRoot, "build/bench", `pack-v3-${files}-${totalMiB}`);
  if (!existsSync(join(cache, "BigPack.zip"))) {
    rmSync(cache, { recursive: true, force: true });
    mkdirSync(cache, { recursive: true });
    timed("python3", [join(repoRoot, "bench/make_pack_tree.py"), join(cache, "BigPack"), totalMiB, files]);
    timed("zip", ["-r", "-q", "-6", "BigPack.zip", "BigPack"], { cwd: cache });
  }
  return { folder: join(cache, "BigPack"), zip: join(cache, "BigPack.zip") };
}
