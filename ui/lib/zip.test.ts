import { ZipArchive, ZipError, buildZip } from "./zip";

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
