import type { PackagingFailure } from "@/packaging/run/packagingRun";

export interface PackagingSlice {
  /** True from the moment the zip path is chosen until the run ends. */
  packaging: boolean;
  setPackaging(value: boolean): void;
  /** Raised by any failed step of a run; the package page sets it back. */
  packagingError: boolean;
  setPackagingError(value: boolean): void;
  /** The checks passed and the zip path is chosen: the writers are about to run. */
  passedForPackaging: boolean;
  setPassedForPackaging(value: boolean): void;
  /** The zip written by the last successful run. */
  outputZipFile?: string;
  setOutputZipFile(path: string | undefined): void;
  /** Whether the zip of the last successful run is an unfinished package. */
  outputUnfinished: boolean;
  /** The last run's failure after the save dialog; cleared when a run starts. */
  packagingFailure: PackagingFailure | null;
  setPackagingFailure(failure: PackagingFailure | null): void;
  /** Writes the zip that the last run held back, at the user's request. */
  saveHeldPackage(): Promise<void>;
  /** Checks and packages the open project; `ignoreChecks` makes an unfinished package. Never throws. */
  packageProject(ignoreChecks?: boolean): Promise<void>;
}
