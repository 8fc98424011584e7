import { ZipArchive, ZipBombError, ZipError, buildZip } from "./zip";

describe("zip", () => {
  it("keeps the entry order, folder entries and names a plain object would reorder", () => {
    const archive = ZipArchive.open(
      buildZip([{ name: "b/" }, { name: "b/manifest.json", data: '{"a":1}' }, { name: "1", data: "one" }]),
    );
    expect(archive.names).toEqual(["b/", "b/manifest.json", "1"]);
    expect(archive.readText("b/manifest.json")).toBe('{"a":1}');
    expect(archive.readText("1")).toBe("one");
    expect(archive.read("b/missing.json")).toBeNull();
  });

  it("refuses bytes that are no ZIP archive, such as a RAR file", () => {
    const rar = new Uint8Array([0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x01, 0x00, ...new Array(40).fill(0)]);
    expect(() => ZipArchive.open(rar)).toThrow(ZipError);
    expect(() => ZipArchive.open(new Uint8Array())).toThrow(ZipError);
  });
});

/** `copies` central records that all point at the one entry of `archive`: a few kilobytes that unpack to gigabytes. */
function sharingEntries(archive: Uint8Array, copies: number): Uint8Array {
  const view = new DataView(archive.buffer, archive.byteOffset, archive.byteLength);
  const eocd = archive.length - 22;
  const directory = view.getUint32(eocd + 16, true);
  const record = archive.subarray(directory, eocd);
  const out = new Uint8Array(directory + record.length * copies + 22);
  out.set(archive.subarray(0, directory));
  for (let i = 0; i < copies; i++) out.set(record, directory + i * record.length);
  out.set(archive.subarray(eocd), directory + record.length * copies);
  const tail = new DataView(out.buffer, out.length - 22);
  tail.setUint16(8, copies, true);
  tail.setUint16(10, copies, true);
  tail.setUint32(12, record.length * copies, true);
  return out;
}

describe("zip bombs", () => {
  it("refuses entries that share their compressed bytes, and reads the same archive with one record", () => {
    const one = buildZip([{ name: "Content/world_template/db/000001.ldb", data: new Uint8Array(1 << 20) }]);
    expect(ZipArchive.open(sharingEntries(one, 1)).names).toHaveLength(1);
    expect(() => ZipArchive.open(sharingEntries(one, 500))).toThrow(ZipBombError);
    expect(() => ZipArchive.open(sharingEntries(one, 500))).toThrow(ZipError);
  });
});
