import { describe, expect, it } from "vitest";
import { createTileFrames } from "./tileFrames";

function recordingLoader() {
  const fetched: string[] = [];
  const load = (url: string) => {
    fetched.push(url.slice(url.lastIndexOf("_") + 1));
    return { onload: null } as unknown as HTMLImageElement;
  };
  return { fetched, load };
}

describe("createTileFrames", () => {
  it("fetches a frame when it is first asked for, once, and the rest in order on loadAll", () => {
    const { fetched, load } = recordingLoader();
    const frames = createTileFrames("skin_pack", load);
    expect(fetched).toEqual([]);

    const first = frames.frame(0);
    expect(frames.frame(0)).toBe(first);
    frames.frame(5);
    expect(fetched).toEqual(["00.png", "05.png"]);

    frames.loadAll();
    expect(fetched).toHaveLength(24);
    expect(fetched.slice(2, 6)).toEqual(["01.png", "02.png", "03.png", "04.png"]);
    expect(fetched.at(-1)).toBe("23.png");
    expect(new Set(fetched).size).toBe(24);
  });

  it("drops the load handlers on dispose", () => {
    const { load } = recordingLoader();
    const frames = createTileFrames("mashup", load);
    const image = frames.frame(3);
    image.onload = () => undefined;
    frames.dispose();
    expect(image.onload).toBeNull();
  });
});
