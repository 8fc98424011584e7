import { useEffect, useState } from "react";
import { BehaviorPackCard, ResourcePackCard } from "@/components/packs/PackCards";
import { useAppStore } from "@/store";

/** The add-on page: the add-on's behaviour and resource packs side by side. */
export function AddonPage() {
  const [changed, setChanged] = useState(false);

  useEffect(() => {
    if (!changed) return;
    const state = useAppStore.getState();
    const addon = state.project?.addonPack;
    if (state.project) {
      // Each pack is laid over itself so the store publishes the edited project; a missing pack stays missing.
      if (addon?.resourcePack) state.updateResourcePackProps(addon.resourcePack, "ADDON");
      if (addon?.behaviorPack) state.updateBehaviorPackProps(addon.behaviorPack, "ADDON");
      void state.saveAllData();
    }
    // Back to waiting for the next edit once this one is stored.
    // eslint-disable-next-line react-hooks/set-state-in-effect
    setChanged(false);
  }, [changed]);

  return (
    <div data-testid="page-addon" className="mx-auto grid w-[90%] grid-cols-2 items-start gap-4 pb-6">
      <BehaviorPackCard setChanged={setChanged} type="ADDON" />
      <ResourcePackCard setChanged={setChanged} type="ADDON" />
    </div>
  );
}
