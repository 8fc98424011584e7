/**
 * Where each entry of an archive lies, read from its central directory alone:
 * enough to see entries that share their bytes, the shape of a ZIP bomb that
 * unpacks a few kilobytes into gigabytes.
 */

const EOCD = 0x06054b50;
const ZIP64_LOCATOR = 0x07064b50;
const ZIP64_EOCD = 0x06064b50;
const CENTRAL = 0x02014b50;
const LOCAL_HEADER_SIZE = 30;
const MAX_U32 = 0xffffffff;

interface Span {
  start: number;
  end: number;
}

function u16(view: DataView, at: number): number {
  return view.getUint16(at, true);
}
function u32(view: DataView, at: number): number {
  return view.getUint32(at, true);
}
function u64(view: DataView, at: number): number {
  return Number(view.getBigUint64(at, true));
}

/** The central directory's place, or null when the bytes hold no end record. */
function directoryOf(view: DataView): { offset: number; size: number } | null {
  const last = view.byteLength - 22;
  for (let at = last; at >= Math.max(0, last - 0xffff); at--) {
    if (u32(view, at) !== EOCD) continue;
    let offset = u32(view, at + 16);
    let size = u32(view, at + 12);
    const locator = at - 20;
    if (locator >= 0 && u32(view, locator) === ZIP64_LOCATOR) {
      const record = u64(view, locator + 8);
      if (record + 56 <= view.byteLength && u32(view, record) === ZIP64_EOCD) {
        size = u64(view, record + 40);
        offset = u64(view, record + 48);
      }
    }
    return offset + size <= view.byteLength ? { offset, size } : null;
  }
  return null;
}

/** The value of a saturated field from the Zip64 extra field, in the order the format gives. */
function zip64Values(view: DataView, extraStart: number, extraEnd: number): number[] {
  for (let at = extraStart; at + 4 <= extraEnd;) {
    const tag = u16(view, at);
    const length = u16(view, at + 2);
    if (tag === 1) {
      const values: number[] = [];
      for (let v = at + 4; v + 8 <= Math.min(at + 4 + length, extraEnd); v += 8) values.push(u64(view, v));
      return values;
    }
    at += 4 + length;
  }
  return [];
}

/**
 * True when two entries of the archive claim the same bytes (each entry's
 * local header and data take at least their header, name and compressed size).
 * Bytes that are no readable archive answer false: the ZIP library says why.
 */
export function hasOverlappingEntries(bytes: Uint8Array): boolean {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (view.byteLength < 22) return false;
  const directory = directoryOf(view);
  if (!directory) return false;
  const spans: Span[] = [];
  const end = directory.offset + directory.size;
  for (let at = directory.offset; at + 46 <= end && u32(view, at) === CENTRAL;) {
    let compressed = u32(view, at + 20);
    const uncompressed = u32(view, at + 24);
    const nameLength = u16(view, at + 28);
    const extraLength = u16(view, at + 30);
    const commentLength = u16(view, at + 32);
    let offset = u32(view, at + 42);
    const extras = zip64Values(view, at + 46 + nameLength, Math.min(end, at + 46 + nameLength + extraLength));
    let next = 0;
    if (uncompressed === MAX_U32) next++;
    if (compressed === MAX_U32) compressed = extras[next++] ?? compressed;
    if (offset === MAX_U32) offset = extras[next] ?? offset;
    spans.push({ start: offset, end: offset + LOCAL_HEADER_SIZE + nameLength + compressed });
    at += 46 + nameLength + extraLength + commentLength;
  }
  spans.sort((a, b) => a.start - b.start);
  return spans.some((span, i) => i > 0 && span.start < (spans[i - 1]?.end ?? 0));
}
