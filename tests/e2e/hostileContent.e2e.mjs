import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import {
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import {
  flatPng,
  langFile,
  packManifest,
  WORLD_FILES,
  writeSkinPackFolder,
  writeWorldTemplateZip,
} from "./fixtures.mjs";
import { repoRoot, startSession, waitUntil } from "./webdriver.mjs";

const run = promisify(execFile);

// A pack needs six skins at least.
const SKINS = ["Red Knight", "Blue Mage", "Green Ranger", "Gold King", "Grey Wolf", "Pink Bard"].map(
  (name, i) => [name.toLowerCase().replace(" ", "_"), name, i % 2 ? "alex_skin.png" : "steve_skin.png"],
);

/** A skin pack folder as a creator's tool lays it out, holding links that lead to the user's private key. */
function writeLinkedSkinPack(home) {
  const ssh = join(home, ".ssh");
  mkdirSync(ssh, { recursive: true });
  writeFileSync(join(ssh, "id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n");
  const root = join(home, "Knights");
  const pack = join(root, "Content/skin_pack");
  writeSkinPackFolder(
    pack,
    SKINS.map(([id, name, picture]) => [id, name, readFileSync(join(repoRoot, "ui/public", picture))]),
  );
  symlinkSync(ssh, join(pack, "extra"));
  symlinkSync(join(ssh, "id_rsa"), join(pack, "notes.txt"));
  return root;
}

/**
 * Adds `copies` central records that point at the entry `name` of the archive:
 * a few kilobytes more that would unpack to `copies` times that entry.
 */
function shareEntry(zip, name, copies) {
  const bytes = readFileSync(zip);
  const eocd = bytes.length - 22;
  const directory = bytes.readUInt32LE(eocd + 16);
  let shared = null;
  for (let at = directory; at < eocd;) {
    const size = 46 + bytes.readUInt16LE(at + 28) + bytes.readUInt16LE(at + 30) + bytes.readUInt16LE(at + 32);
    if (bytes.toString("utf8", at + 46, at + 46 + bytes.readUInt16LE(at + 28)) === name) {
      shared = bytes.subarray(at, at + size);
    }
    at += size;
  }
  assert.ok(shared, `${name} in the archive`);
  const central = Buffer.concat([bytes.subarray(directory, eocd), ...Array(copies).fill(shared)]);
  const tail = Buffer.from(bytes.subarray(eocd));
  const count = bytes.readUInt16LE(eocd + 10) + copies;
  tail.writeUInt16LE(count, 8);
  tail.writeUInt16LE(count, 10);
  tail.writeUInt32LE(central.length, 12);
  writeFileSync(zip, Buffer.concat([bytes.subarray(0, directory), central, tail]));
}

/** A command's refusal, whatever wraps the text. */
const refusal = (reply) => (reply.ok ? "" : String(reply.error).replace(/^Error: /, ""));

export const tests = [
  {
    name: "a page script cannot reach outside the scopes through the named commands",
    run: async () => {
      const session = await startSession();
      try {
        await session.waitFor("[data-testid=home-page]");
        const ssh = join(session.home, ".ssh");
        mkdirSync(ssh, { recursive: true });
        writeFileSync(join(ssh, "id_rsa"), "PRIVATE KEY");
        const outsideZip = join(session.home, "private.zip");
        writeFileSync(outsideZip, "kept");
        const data = session.dataDir;
        const attempts = [
          ["copy_folder_command", { sourcePath: ssh, targetPath: join(data, "stolen") }, ssh],
          ["package_pack", { path: data, finalFilePath: join(ssh, "id_rsa") }, join(ssh, "id_rsa")],
          ["package_pack", { path: ssh, finalFilePath: join(data, "leak.zip") }, ssh],
          [
            "decompress_zip_file",
            { filePath: outsideZip, fileTargetPath: data, deleteFile: true },
            outsideZip,
          ],
          ["open_something", { path: "/etc/passwd" }, "/etc/passwd"],
          ["open_something", { path: "steam://run/1" }, "steam://run/1"],
          ["open_something", { path: "javascript:alert(1)" }, "javascript:alert(1)"],
        ];
        for (const [command, args, path] of attempts) {
          assert.equal(refusal(await session.invoke(command, args)), `forbidden path: ${path}`, command);
        }
        assert.equal(readFileSync(join(ssh, "id_rsa"), "utf8"), "PRIVATE KEY");
        assert.equal(readFileSync(outsideZip, "utf8"), "kept");
        assert.ok(!existsSync(join(data, "stolen")) && !existsSync(join(data, "leak.zip")));

        // A request body past the cap is refused before it is held whole.
        const huge = await session.executeAsync(
          `const response = await fetch("ipc://localhost/get_session_uuid", {
             method: "POST",
             headers: { "Content-Type": "application/octet-stream" },
             body: new Uint8Array(80 * 1024 * 1024),
           });
           return [response.status, await response.text()];`,
        );
        assert.deepEqual(huge, {
          ok: true,
          value: [413, "The request body is larger than 64 MiB; a large file is sent in parts"],
        });

        // Nor can a script blank the window by sending it to an empty page.
        await session.execute("window.location.assign('about:blank');");
        await new Promise((done) => setTimeout(done, 1000));
        assert.match(await session.url(), /^tessivar:\/\/localhost\//);
        await session.waitFor("[data-testid=home-page]");

        // Inside the scopes the roads the program itself takes still work.
        mkdirSync(join(data, "Projects/p/out"), { recursive: true });
        writeFileSync(join(data, "Projects/p/out/a.txt"), "a");
        const packed = await session.invoke("package_pack", {
          path: join(data, "Projects/p/out/"),
          finalFilePath: join(session.home, "downloads", "p.zip"),
        });
        assert.deepEqual(packed, { ok: true, value: true });
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a skin pack folder with links to the user's key is imported and packaged without the key",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const folder = writeLinkedSkinPack(home);
      const keyArt = join(home, "Key Art.png");
      const partnerArt = join(home, "Partner Art.png");
      writeFileSync(keyArt, flatPng(1920, 1080));
      writeFileSync(partnerArt, flatPng(1920, 1080));
      const zip = join(home, "downloads", "Knights.zip");
      const answers = [
        { dialog: "open", answer: folder },
        { dialog: "open", answer: [keyArt] },
        { dialog: "open", answer: [partnerArt] },
        { dialog: "save", answer: zip },
      ];
      const session = await startSession({ home, dialogAnswers: answers });
      try {
        await session.setWindowRect({ width: 1400, height: 900 }).catch(() => undefined);
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        await session.click("[data-testid=open-folder-button]");
        await session.waitFor("[data-testid=import-item-skinPack]", 15000);
        await session.click("[data-testid=import-button]");
        await session.waitForPath("/project/art/", "the art page after the import");
        for (const slot of ["keyArt", "partnerArt"]) {
          await session.press(`[data-testid=art-slot-${slot}-button]`);
          await session.waitFor(`[data-testid=art-slot-${slot}] img`, 15000);
        }
        await session.step("next");
        await session.waitForPath("/project/skin-pack/", "the skin page");
        await waitUntil(
          async () =>
            (await session.execute("return document.querySelectorAll('[data-testid=skin-row]').length;")) ===
            SKINS.length,
          { what: "the imported skins", timeoutMs: 20000 },
        );
        await session.step("next");
        await session.waitForPath("/project/package/", "the package page");
        await session.click("[data-testid=package-start]");
        await session.waitFor("[data-testid=package-result]", 30000);

        // Nothing the links lead to reached the staging folder or the package.
        const projects = join(session.dataDir, "Projects");
        const project = readdirSync(projects).find((name) => /^[0-9a-f-]{36}$/.test(name));
        const staged = readdirSync(join(projects, project, "out/Content/skin_pack"));
        for (const name of ["extra", "notes.txt"]) assert.ok(!staged.includes(name), `${name} staged`);
        const entries = (await run("unzip", ["-Z1", zip])).stdout.trim().split("\n");
        assert.ok(entries.includes("Content/skin_pack/skins.json"), entries.join(", "));
        assert.deepEqual(
          entries.filter((entry) => /extra|notes\.txt|id_rsa/.test(entry)),
          [],
        );
        const everything = (await run("unzip", ["-p", zip], { encoding: "latin1", maxBuffer: 1 << 28 }))
          .stdout;
        assert.ok(!everything.includes("PRIVATE KEY"), "the key's bytes are in the package");
      } finally {
        await session.close();
      }
    },
  },
  {
    name: "a small ZIP bomb picked in the import dialog is refused with a message",
    run: async () => {
      const home = mkdtempSync(join(tmpdir(), "tessivar-e2e-"));
      const zip = join(home, "Castle Keep.mcworld");
      writeWorldTemplateZip(home, zip, {
        // Every extra record shares this mebibyte of zeros.
        "db/000009.ldb": Buffer.alloc(1 << 20),
        "manifest.json": packManifest(
          ["1b6a3c2e-4d5f-4a6b-8c7d-9e0f1a2b3c4d", "2c7b4d3f-5e6a-4b7c-9d8e-0f1a2b3c4d5e"],
          "world_template",
        ),
        "levelname.txt": "Castle Keep",
        "texts/en_US.lang": langFile("Castle Keep", "A keep."),
        ...WORLD_FILES,
      });
      shareEntry(zip, "Content/world_template/db/000009.ldb", 2000);
      assert.ok(readFileSync(zip).length < 300 * 1024, "the bomb stays small");
      const session = await startSession({ home, dialogAnswers: [{ dialog: "open", answer: zip }] });
      try {
        await session.click("[data-testid=home-import]");
        await session.waitFor("[data-testid=import-dialog]");
        await session.click("[data-testid=open-file-button]");
        const message = await waitUntil(
          () =>
            session.execute(
              "return [...document.querySelectorAll('[data-sonner-toast]')].map((t) => t.textContent).join(' | ');",
            ),
          { what: "a toast", timeoutMs: 20000 },
        );
        assert.match(message, /ZIP bomb/);
        assert.equal(
          await session.execute("return document.querySelector('[data-testid=import-button]').disabled;"),
          true,
        );
        const projects = join(session.dataDir, "Projects");
        const staged = existsSync(projects)
          ? readdirSync(projects).filter((name) => existsSync(join(projects, name, "out/db")))
          : [];
        assert.deepEqual(staged, [], "nothing of the bomb was unpacked");
      } finally {
        await session.close();
      }
    },
  },
];
