import { useEffect, useMemo, useState, type MouseEvent } from "react";
import { cn } from "@/components/ui/cn";
import { Modal } from "./Modal";

export interface ImageModalProps {
  imageSrc: string;
  isOpen: boolean;
  onClose: () => void;
  optionalImageList?: string[];
}

// While zoomed the origin follows the pointer; the lowest fifth of the image is
// never taken as origin, so the bottom edge stays reachable.
const MAX_ORIGIN_X = 100;
const MAX_ORIGIN_Y = 80;

function startIndex(imageSrc: string, list: readonly string[]): number {
  const index = list.indexOf(imageSrc);
  return index === -1 ? 0 : index;
}

/** Shows one image, or one of a list with numbered buttons and arrow keys; a click zooms 2x. */
export function ImageModal({ imageSrc, isOpen, onClose, optionalImageList }: ImageModalProps) {
  const list = useMemo(() => optionalImageList ?? [], [optionalImageList]);
  const hasList = list.length > 0;
  const [position, setPosition] = useState(() => startIndex(imageSrc, list));
  // The address shown before any button or key was used: imageSrc itself, also when not in the list.
  const [shown, setShown] = useState(imageSrc);
  const [zoomed, setZoomed] = useState(false);
  const [origin, setOrigin] = useState({ x: 50, y: 50 });

  // The starting image is picked again whenever the address or the list changes.
  const [startKey, setStartKey] = useState({ imageSrc, optionalImageList });
  if (startKey.imageSrc !== imageSrc || startKey.optionalImageList !== optionalImageList) {
    setStartKey({ imageSrc, optionalImageList });
    setPosition(startIndex(imageSrc, list));
    setShown(imageSrc);
  }

  const show = (index: number) => {
    setPosition(index);
    setShown(list[index]);
    setZoomed(false);
  };

  useEffect(() => {
    if (!isOpen || !hasList) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "ArrowRight" && position < list.length - 1) {
        setPosition(position + 1);
        setShown(list[position + 1]);
      } else if (event.key === "ArrowLeft" && position > 0) {
        setPosition(position - 1);
        setShown(list[position - 1]);
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isOpen, hasList, list, position]);

  const close = () => {
    setZoomed(false);
    onClose();
  };

  const followPointer = (event: MouseEvent<HTMLImageElement>) => {
    if (!zoomed) return;
    const box = event.currentTarget.getBoundingClientRect();
    if (box.width === 0 || box.height === 0) return;
    const x = Math.max(0, Math.min(MAX_ORIGIN_X, ((event.clientX - box.left) / box.width) * 100));
    const y = Math.max(0, Math.min(MAX_ORIGIN_Y, ((event.clientY - box.top) / box.height) * 100));
    setOrigin({ x, y });
  };

  return (
    <Modal
      isOpen={isOpen}
      onClose={close}
      size="xl"
      title=" "
      showCloseButton={false}
      className="h-[85vh] w-[70vw] bg-night-skye min-[1920px]:h-[90vh]"
      data-testid="image-modal"
    >
      <div className="flex h-full flex-col items-center justify-center gap-4 p-4">
        <div className="flex min-h-0 w-full flex-1 items-center justify-center overflow-hidden">
          <img
            src={shown}
            alt=""
            data-testid="image-modal-image"
            data-zoomed={zoomed}
            onClick={() => setZoomed((value) => !value)}
            onMouseMove={followPointer}
            style={{ transformOrigin: `${origin.x}% ${origin.y}%` }}
            className={cn(
              "max-h-full max-w-full object-contain transition-transform duration-150",
              zoomed ? "scale-200 cursor-zoom-out" : "aspect-video cursor-zoom-in",
            )}
          />
        </div>
        {hasList && (
          <div className="flex flex-wrap justify-center gap-2">
            {list.map((source, index) => (
              <button
                key={`${index}-${source}`}
                type="button"
                onClick={() => show(index)}
                aria-current={index === position}
                className={cn(
                  "size-8 cursor-pointer bg-raspberry font-bold text-white",
                  index === position ? "opacity-100" : "opacity-60",
                )}
              >
                {index + 1}
              </button>
            ))}
          </div>
        )}
      </div>
    </Modal>
  );
}
