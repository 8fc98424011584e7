// Test helper: reads the modal registry from inside a ModalProvider.
import { useModals, type ModalsContextValue } from "./modalContext";

export function modalsProbe() {
  const handle: { current: ModalsContextValue | null } = { current: null };
  function Probe() {
    handle.current = useModals();
    return null;
  }
  const modals = (): ModalsContextValue => {
    if (!handle.current) throw new Error("the registry did not render");
    return handle.current;
  };
  return { Probe, modals };
}
